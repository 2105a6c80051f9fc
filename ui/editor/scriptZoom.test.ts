import { describe, expect, test } from 'vitest';
import type { GlobalSettings } from '../state/types';
import { scriptZoom } from './editorSettings';
import { effectiveScale, zoomCommand, zoomIn, zoomOut } from './scriptZoom';

describe('script zoom', () => {
  test.each([
    ['a wide window draws the zoom', 1.25, 1400, 1.25],
    ['a window narrower than the page at that zoom fits the page and its side room', 1, 580, (580 - 32) / 827],
    ['a zoom below the fit stays', 0.5, 580, 0.5],
    ['an unmeasured view draws the zoom', 0.8, 0, 0.8],
  ])('%s', (_name, zoom, width, scale) => {
    expect(effectiveScale(zoom, width)).toBeCloseTo(scale, 6);
  });

  test.each([
    ['up from 100 %', () => zoomIn(1), 1.1],
    ['up from a value between steps', () => zoomIn(0.7), 0.75],
    ['up stops at 200 %', () => zoomIn(2), 2],
    ['down from the scale drawn, not from a larger zoom the width overrides', () => zoomOut(0.66), 0.5],
    ['down from 100 %', () => zoomOut(1), 0.9],
    ['down stops at 50 %', () => zoomOut(0.5), 0.5],
  ])('a step %s', (_name, step, expected) => {
    expect(step()).toBe(expected);
  });

  const keys = (key: string, mods: Partial<KeyboardEvent> = { ctrlKey: true }) => zoomCommand({ key, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  test.each([
    ['+', undefined, 'in'],
    ['=', undefined, 'in'],
    ['-', undefined, 'out'],
    ['0', undefined, 'reset'],
    ['+', { metaKey: true }, 'in'],
    ['+', {}, null],
    ['0', { ctrlKey: true, altKey: true }, null],
    ['a', undefined, null],
  ] as const)('%s with %j is %s', (key, mods, command) => {
    expect(keys(key, mods)).toBe(command);
  });

  test.each([
    [{}, 1],
    [{ scriptZoom: 0.8 }, 0.8],
    [{ scriptZoom: 7 }, 1],
    [{ scriptZoom: '0.8' }, 1],
  ] as [GlobalSettings, number][])('settings %j give a zoom of %d', (settings, zoom) => {
    expect(scriptZoom(settings)).toBe(zoom);
  });
});
