// Test builds only: a page with one button per host call, each result printed into #out.
import * as host from '../host/client';

const out = document.getElementById('out') as HTMLPreElement;
const pathInput = document.getElementById('path') as HTMLInputElement;
const textInput = document.getElementById('text') as HTMLInputElement;

function print(line: string): void {
  out.textContent += line + '\n';
  out.scrollTop = out.scrollHeight;
}

function show(value: unknown): string {
  if (value instanceof Uint8Array) {
    const head = Array.from(value.subarray(0, 16), (b) => b.toString(16).padStart(2, '0')).join(' ');
    return `${value.byteLength} bytes: ${head}${value.byteLength > 16 ? ' …' : ''}`;
  }
  return value === undefined ? 'done' : JSON.stringify(value);
}

function bind(id: string, label: string, run: () => Promise<unknown>): void {
  document.getElementById(id)?.addEventListener('click', async () => {
    try {
      print(`${label}: ${show(await run())}`);
    } catch (err) {
      const name = err instanceof Error ? err.name : 'Error';
      print(`${label} failed: ${name}: ${err instanceof Error ? err.message : String(err)}`);
    }
  });
}

// Every byte value once, so a write/read round trip shows the binary path is intact.
const allBytes = Uint8Array.from({ length: 256 }, (_, i) => i);

bind('win-close', 'close', () => host.appWindow.close());
bind('win-minimize', 'minimize', () => host.appWindow.minimize());
bind('win-maximize', 'toggle maximize', () => host.appWindow.toggleMaximize());

bind('btn-launch-args', 'launch args', () => host.getLaunchArgs());
bind('btn-greet', 'greet', () => host.greet(textInput.value));
bind('btn-open', 'open', () => host.openDialog({}));
bind('btn-open-multiple', 'open images', () =>
  host.openDialog({ multiple: true, filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp'] }] }),
);
bind('btn-save', 'save as', () =>
  host.saveDialog({ defaultPath: 'Untitled.txt', filters: [{ name: 'Text', extensions: ['txt'] }] }),
);
bind('btn-write-bytes', 'write bytes', () => host.writeFile(pathInput.value, allBytes));
bind('btn-read-bytes', 'read bytes', () => host.readFile(pathInput.value));
bind('btn-write-text', 'write text', () => host.writeTextFile(pathInput.value, textInput.value));
bind('btn-read-text', 'read text', () => host.readTextFile(pathInput.value));
bind('btn-message', 'message', () => host.message(textInput.value));
bind('btn-confirm', 'confirm', () => host.confirm(textInput.value));
bind('btn-download', 'download', () => host.download(new TextEncoder().encode('Hello from ReelQuill\n'), 'hello-reelquill.txt'));
bind('btn-open-external', 'open external', () => host.openExternal('https://example.com/'));
bind('btn-about', 'about', () => host.showAbout());

(document.getElementById('status') as HTMLHeadingElement).textContent = 'ReelQuill is running';
document.body.dataset.ready = 'true';
