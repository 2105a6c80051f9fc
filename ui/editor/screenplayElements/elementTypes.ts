// The seven screenplay element types, their markup classes and their names as the menus show them.

export const screenplayElementTypes = [
  'sceneHeading',
  'action',
  'character',
  'dialogue',
  'parenthetical',
  'transition',
  'shot',
] as const;

export type ScreenplayElementType = (typeof screenplayElementTypes)[number];

export const elementClasses: Record<ScreenplayElementType, string> = {
  sceneHeading: 'scene-heading',
  action: 'action',
  character: 'character',
  dialogue: 'dialogue',
  parenthetical: 'parenthetical',
  transition: 'transition',
  shot: 'shot',
};

export function isScreenplayElementType(name: unknown): name is ScreenplayElementType {
  return typeof name === 'string' && (screenplayElementTypes as readonly string[]).includes(name);
}

// "sceneHeading" -> "Scene Heading"
export function elementLabel(type: string): string {
  const spaced = type.replace(/([A-Z])/g, ' $1');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}
