import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { defaultProjectData } from './defaults';
import { maxNestingDepth, parseProjectText, projectFileText } from './projectFileFormat';
import type { ProjectData } from './types';

// The cases the core's project reader is tested on too (core/tests/project_reader_test.cpp).
const folder = join(__dirname, '../../core/tests/data/project-files');
type Case = { file: string; opens?: 'whole' | 'older'; refused?: string };
const cases: Case[] = JSON.parse(readFileSync(join(folder, 'cases.json'), 'utf8'));

// What the page gets from a plain file: the host's answer decoded as UTF-8 (no byte-order mark, U+FFFD for bad bytes).
// Archives are the host's alone.
const plainCases = cases.filter((c) => {
  const bytes = readFileSync(join(folder, c.file));
  return !(bytes[0] === 0x50 && bytes[1] === 0x4b);
});

describe('parseProjectText', () => {
  it.each(plainCases.map((c) => [c.file, c] as const))('%s as the core reads it', (_, c) => {
    const text = new TextDecoder('utf-8').decode(readFileSync(join(folder, c.file)));
    if (c.refused) {
      expect(() => parseProjectText(text)).toThrow(new Error(c.refused));
    } else {
      expect(parseProjectText(text).isFullProject).toBe(c.opens === 'whole');
    }
  });

  it('refuses a file nested far deeper than the limit without overflowing the stack', () => {
    const text = `{"version":2,"x":${'['.repeat(100_000)}${']'.repeat(100_000)}}`;
    expect(() => parseProjectText(text)).toThrow(`more than ${maxNestingDepth} levels`);
  });
});

describe('projectFileText', () => {
  it('writes version first whatever the keys, integer-like ones included', () => {
    const data = { '0': 'zero', ...defaultProjectData(), '123': [1], version: 7, gone: undefined } as unknown as ProjectData;
    const text = projectFileText(data);
    expect(text.startsWith('{"version":2,')).toBe(true);
    const written = JSON.parse(text);
    expect(written).toEqual({ ...JSON.parse(JSON.stringify(data)), version: 2 });
  });

  it('writes the deepest record that opens', () => {
    const deep = `{"version":2,"x":${'['.repeat(maxNestingDepth - 1)}${']'.repeat(maxNestingDepth - 1)}}`;
    const { record } = parseProjectText(deep);
    expect(projectFileText(record as ProjectData)).toBe(deep);
  });
});
