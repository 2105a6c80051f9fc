// Budget lines that name what they pay for, and the estimated cost that gives each scene.
import type { Scene, SceneModel } from '../host/sceneModel';
import { readAmount } from '../modules/budget/budget';
import { isRecord } from '../modules/shared/collection';
import { appearsIn, type RecordKind } from './breakdown';

/**
 * Stored on a budget line as `links` only once the user links it. A scene is named by its scene number (the
 * heading's own number, else its count), a record by its id, so renaming a record keeps the link.
 */
export type BudgetLink = { kind: 'scene'; number: string } | { kind: 'character' | 'prop' | 'location'; id: string };

const recordKinds: Record<string, RecordKind> = { character: 'characters', prop: 'props', location: 'locations' };

/** The line's readable links; anything else a file holds there is skipped. */
export function linksOf(line: unknown): BudgetLink[] {
  if (!isRecord(line) || !Array.isArray(line.links)) return [];
  const links: BudgetLink[] = [];
  for (const link of line.links) {
    if (!isRecord(link)) continue;
    if (link.kind === 'scene' && typeof link.number === 'string' && link.number !== '') links.push({ kind: 'scene', number: link.number });
    else if (typeof link.kind === 'string' && link.kind in recordKinds && typeof link.id === 'string' && link.id !== '') {
      links.push({ kind: link.kind as 'character' | 'prop' | 'location', id: link.id });
    }
  }
  return links;
}

export function sameLink(a: BudgetLink, b: BudgetLink): boolean {
  return a.kind === b.kind && (a.kind === 'scene' ? a.number === (b as typeof a).number : a.id === (b as typeof a).id);
}

function covers(scene: Scene, link: BudgetLink): boolean {
  return link.kind === 'scene' ? scene.number === link.number : appearsIn(scene, recordKinds[link.kind]!, link.id);
}

/**
 * Each linked line's estimated amount spread evenly over the scenes it covers (those it names and those its
 * records appear in), so the scenes' costs never add up to more than the budget. Keyed by the heading's
 * block; a scene no line covers has no entry.
 */
export function sceneCosts(model: SceneModel | null, budget: readonly unknown[]): Map<number, number> {
  const costs = new Map<number, number>();
  if (!model) return costs;
  for (const line of budget) {
    const links = linksOf(line);
    if (links.length === 0) continue;
    const covered = model.scenes.filter((scene) => links.some((link) => covers(scene, link)));
    if (covered.length === 0) continue;
    const share = readAmount((line as Record<string, unknown>).estimated) / covered.length;
    for (const scene of covered) costs.set(scene.block, (costs.get(scene.block) ?? 0) + share);
  }
  return costs;
}
