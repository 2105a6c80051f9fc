#!/usr/bin/env bash
# Installs what building, running and testing ReelQuill needs on Debian 12: the Debian packages
# (only those missing) and the npm packages of package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libsimdjson-dev libzip-dev libdeflate-dev python3
  libpodofo-dev libpugixml-dev libfreetype-dev libpng-dev libjpeg-dev libwebp-dev zlib1g-dev fonts-dejavu-core poppler-utils
  libharfbuzz-dev libfribidi-dev libicu-dev libfontconfig-dev fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  webkit2gtk-driver xvfb xauth xdotool x11-apps clang libclang-rt-14-dev
  libcairo2-dev libgdk-pixbuf-2.0-dev dbus
  lintian desktop-file-utils appstream shared-mime-info dpkg-dev fakeroot xdg-utils libfile-mimeinfo-perl
)
# The interface's build tools need Node.js 20.19 or newer with npm (Debian 12's own is older).
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null; then
  echo "Node.js 20.19 or newer (with npm) is required; found: $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing Debian packages: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

scripts/npm-install-if-changed.sh
