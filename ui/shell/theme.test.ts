// Every text of the interface against what is really behind it: the theme's colours, translucent ones
// composited down to the window's backdrop that the host paints, must keep a contrast of at least 3:1.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

type Rgba = [number, number, number, number];

function readPalettes(css: string): Record<'light' | 'dark', Record<string, string>> {
  const block = (selector: string) => {
    const start = css.indexOf(`${selector} {`);
    if (start < 0) throw new Error(`theme.css has no ${selector} block`);
    const body = css.slice(css.indexOf('{', start) + 1, css.indexOf('}', start));
    return Object.fromEntries([...body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)].map(([, name, value]) => [name!, value!.trim()]));
  };
  const light = block(':root');
  return { light, dark: { ...light, ...block("[data-theme='dark']") } };
}

function parseColor(text: string): Rgba {
  const hex = /^#([0-9a-f]{6})$/i.exec(text);
  if (hex) {
    const n = parseInt(hex[1]!, 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255, 1];
  }
  const rgb = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(text);
  if (rgb) return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), rgb[4] === undefined ? 1 : Number(rgb[4])];
  throw new Error(`not a colour: ${text}`);
}

const over = ([r, g, b, a]: Rgba, [R, G, B]: Rgba): Rgba => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a), 1];

function luminance([r, g, b]: Rgba): number {
  const channel = (c: number) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

function contrast(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (hi + 0.05) / (lo + 0.05);
}

const palettes = readPalettes(readFileSync(new URL('./theme.css', import.meta.url), 'utf8'));

// A surface is its layers from the bottom up; the first is opaque.
const backdrop = ['--window-backdrop'];
const sidebar = [...backdrop, '--bg-primary'];
const main = ['--bg-secondary'];
const content = [...main, '--bg-primary'];
const floating = ['--bg-floating'];
const accent = ['--accent'];

// [what, text colour, its opacity, surface]
const pairs: [string, string, number, string[]][] = [
  ['title bar title', '--text-secondary', 1, backdrop],
  ['"Close Project"', '--text-secondary', 1, sidebar],
  ['sidebar item', '--text-primary', 1, sidebar],
  ['sidebar item under the pointer', '--text-primary', 1, [...sidebar, '--border']],
  ['active sidebar item', '--accent', 1, [...sidebar, '--sidebar-active-bg']],
  ['home screen byline', '--text-secondary', 1, sidebar],
  ['recent project path', '--text-secondary', 1, [...sidebar, '--bg-secondary']],
  ['toolbar title', '--text-secondary', 1, content],
  ['dashboard title', '--text-primary', 1, content],
  ['dashboard field value', '--text-secondary', 1, content],
  ['placeholder in the content area', '--text-placeholder', 1, content],
  ['placeholder on a page', '--text-placeholder', 1, main],
  ['list row', '--text-primary', 1, content],
  ['empty list text', '--text-secondary', 1, content],
  ['empty state line', '--text-secondary', 0.8, [...main, '--bg-primary']],
  ['detail label', '--text-secondary', 1, main],
  ['typed detail value', '--text-primary', 1, main],
  ['text area value', '--text-primary', 1, [...main, '--bg-primary']],
  ['placeholder in a text area', '--text-placeholder', 1, [...main, '--bg-primary']],
  ['card label', '--text-secondary', 1, [...main, '--bg-primary']],
  ['budget under budget', '--money-under', 1, [...main, '--bg-primary']],
  ['budget over budget', '--money-over', 1, [...main, '--bg-primary']],
  ['budget column header', '--text-secondary', 1, [...main, '--bg-primary', 'rgba(0, 0, 0, 0.02)']],
  ['accent text on a page', '--accent', 1, main],
  ['white on the accent colour', '#ffffff', 1, accent],
  ['menu item', '--text-primary', 1, floating],
  ['menu heading', '--text-secondary', 1, floating],
  ['mention kind badge', '--text-primary', 0.8, [...floating, '--bg-tertiary']],
];

const resolve = (palette: Record<string, string>, name: string) => parseColor(name.startsWith('--') ? palette[name] ?? '' : name);

describe.each(['light', 'dark'] as const)('the %s theme', (theme) => {
  const palette = palettes[theme];
  it.each(pairs)('%s has a contrast of at least 3:1', (_, text, opacity, layers) => {
    const [bottom, ...rest] = layers.map((name) => resolve(palette, name));
    expect(bottom![3], `${layers[0]} must be opaque`).toBe(1);
    const surface = rest.reduce((under, layer) => over(layer, under), bottom!);
    const [r, g, b, a] = resolve(palette, text);
    const ink = over([r, g, b, a * opacity], surface);
    expect(contrast(ink, surface)).toBeGreaterThanOrEqual(3);
  });

  it('paints floating surfaces opaque, so the script never shows through a menu', () => {
    expect(resolve(palette, '--bg-floating')[3]).toBe(1);
  });
});
