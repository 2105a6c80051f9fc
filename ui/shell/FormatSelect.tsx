// The element-format select of the script view. It only asks the editor to change the type; the
// value follows when the editor reports the block under the cursor.
export const formatOptions = [
  ['sceneHeading', 'Scene Heading'],
  ['action', 'Action'],
  ['character', 'Character'],
  ['dialogue', 'Dialogue'],
  ['parenthetical', 'Parenthetical'],
  ['transition', 'Transition'],
  ['shot', 'Shot'],
] as const;

export const changeFormatEvent = 'reelquill-change-format';

// Blocks that are no screenplay element, as the editor reports them (see formatAt).
const otherBlockLabels: Record<string, string> = {
  paragraph: 'Text',
  heading: 'Heading',
  listItem: 'List Item',
  blockquote: 'Quote',
  codeBlock: 'Code',
};

function isElementOption(value: string): boolean {
  return formatOptions.some(([type]) => type === value);
}

// The label shown for a reported block type that has no option of its own.
export function otherBlockLabel(value: string): string {
  return otherBlockLabels[value] ?? 'Other';
}

export function FormatSelect({ value }: { value: string }) {
  // A block that is none of the seven shows as itself, in a disabled entry: were it shown as the first
  // element type, choosing that type would change nothing the select can see, and no change would fire.
  const other = isElementOption(value) ? null : <option value={value} disabled>{otherBlockLabel(value)}</option>;
  return (
    <select className="format-select" aria-label="Element format" value={value}
      onChange={(event) => window.dispatchEvent(new CustomEvent(changeFormatEvent, { detail: event.target.value }))}>
      {other}
      {formatOptions.map(([type, label]) => (
        <option key={type} value={type}>{label}</option>
      ))}
    </select>
  );
}
