#!/usr/bin/env bash
# Builds the Debian package and checks it as a user's machine would see it: lintian (no errors; the
# warnings are listed), install with apt, the MIME type by extension and by content, the desktop
# entry, the AppStream file, the thumbnailer, the installed application opening a project through
# xdg-open and a second start handing it another (window titles, a screenshot), then removal.
# Needs root or sudo (apt-get). Leaves its files in build/release/package-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
out=$PWD/build/release/package-check
step() { echo "== package: $*"; }
fail() { echo "package check failed: $*" >&2; exit 1; }

step "build"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target package
deb=$(ls build/release/reelquill_*.deb)
version=$(dpkg-deb -f "$deb" Version)
rm -rf "$out" && mkdir -p "$out"
echo "$deb: $(du -k "$deb" | cut -f1) KiB, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb -f "$deb" Depends Recommends

step "lintian"
# Errors fail the check; warnings are printed for the record.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$out/lintian.txt" || fail "lintian found errors"

step "install"
if dpkg-query -W -f='${Status}' reelquill 2>/dev/null | grep -q 'install ok installed'; then
  fail "reelquill is installed already; remove it first"
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "./$deb" >"$out/apt-install.txt"
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q reelquill >/dev/null 2>&1 || true' EXIT
[ "$(reelquill --version)" = "reelquill $version" ] || fail "reelquill --version: $(reelquill --version)"
[ "$(reelquill-export --version)" = "reelquill-export $version" ] || fail "reelquill-export --version"
# Read from the package: minimal images leave /usr/share/man out when installing.
contents=$(dpkg-deb -c "$deb")
for page in reelquill reelquill-export reelquill-thumbnailer; do
  grep -q "/usr/share/man/man1/$page.1.gz\$" <<<"$contents" || fail "no man page for $page"
done

step "desktop entry, AppStream"
desktop-file-validate /usr/share/applications/app.reelquill.ReelQuill.desktop
appstreamcli validate --no-net /usr/share/metainfo/app.reelquill.ReelQuill.metainfo.xml

step "MIME type"
cat >"$out/Sample.fountain" <<'SCRIPT'
Title: Sample
Author: Package Check

INT. WORKSHOP - NIGHT

A bench covered in film reels.

MARA
It opens.
SCRIPT
sed 's/^Title: Sample/Title: Second/' "$out/Sample.fountain" >"$out/Second.fountain"
reelquill-export "$out/Sample.fountain" --project "$out/Sample.reelquill"
reelquill-export "$out/Second.fountain" --project "$out/Second.reelquill"
cp "$out/Sample.reelquill" "$out/sample-without-extension"
expect_type() {  # FILE TYPE
  local by_xdg by_gio
  by_xdg=$(xdg-mime query filetype "$1")
  by_gio=$(gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p')
  [ "$by_xdg" = "$2" ] && [ "$by_gio" = "$2" ] || fail "$1: xdg-mime says '$by_xdg', gio '$by_gio', not $2"
  echo "$1: $2"
}
expect_type "$out/Sample.reelquill" application/x-reelquill
expect_type "$out/sample-without-extension" application/x-reelquill
expect_type "$out/Sample.fountain" text/x-fountain
[ "$(xdg-mime query default application/x-reelquill)" = app.reelquill.ReelQuill.desktop ] ||
  fail "no default application for application/x-reelquill"

step "thumbnailer"
grep -q '^Exec=reelquill-thumbnailer' /usr/share/thumbnailers/reelquill.thumbnailer
reelquill-thumbnailer --size 128 "$out/Sample.reelquill" "$out/thumbnail.png"
# A Letter page 128 pixels high: the PNG header's width and height.
size=$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%d x %d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "no PNG")' "$out/thumbnail.png")
[ "$size" = "99 x 128" ] || fail "thumbnail: $size"

step "start, open by xdg-open, hand a second file to the running window"
# One session bus and one display for the whole run, as a desktop session has.
cat >"$out/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
out=$1
wait_title() {  # TITLE: the window id once a window of that title shows, else fail after 30 s
  local id
  id=$(timeout 30 xdotool search --sync --name "^$1\$" 2>/dev/null | head -n1) || { echo "no window titled '$1'" >&2; return 1; }
  echo "$id"
}
export XDG_CURRENT_DESKTOP=X-Generic
# xwd sees the page only when WebKit draws into the X window itself, not through DMA-BUF.
export WEBKIT_DISABLE_DMABUF_RENDERER=1
start=$(date +%s%N)
xdg-open "$out/Sample.reelquill" &  # runs the desktop entry's command in the foreground
disown
window=$(wait_title 'Sample — ReelQuill')
echo "open by xdg-open, exec to project shown: $(( ($(date +%s%N) - start) / 1000000 )) ms"
pid=$(xdotool getwindowpid "$window")
# A second start hands the file to the first and ends at once; it never opens a window of its own.
timeout 20 reelquill "$out/Second.reelquill" || { echo "the second start did not hand over and end" >&2; exit 1; }
wait_title 'Second — ReelQuill' >/dev/null
[ "$(xdotool search --onlyvisible --name 'ReelQuill$' | wc -l)" -eq 1 ] || { echo "a second window opened" >&2; exit 1; }
sleep 0.5
xwd -root -silent >"$out/screen.xwd"
kill "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
echo "reelquill did not end" >&2
exit 1
SESSION
chmod +x "$out/session.sh"
mkdir -p "$out/home"
HOME=$out/home XDG_DATA_HOME=$out/home/.local/share XDG_CACHE_HOME=$out/home/.cache \
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$out/session.sh" "$out"

step "remove"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q reelquill >"$out/apt-remove.txt"
trap - EXIT
dpkg-query -W -f='${Status}' reelquill 2>/dev/null | grep -q 'install ok installed' && fail "still installed"
for f in /usr/bin/reelquill /usr/bin/reelquill-export /usr/bin/reelquill-thumbnailer \
  /usr/share/applications/app.reelquill.ReelQuill.desktop /usr/share/mime/application/x-reelquill.xml \
  /usr/share/icons/hicolor/256x256/apps/app.reelquill.ReelQuill.png; do
  [ ! -e "$f" ] || fail "$f is left after removal"
done
[ "$(xdg-mime query filetype "$out/sample-without-extension")" != application/x-reelquill ] ||
  fail "the MIME type outlived the package"
echo "package check passed ($deb)"
