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

export function FormatSelect({ value }: { value: string }) {
  return (
    <select className="format-select" aria-label="Element format" value={value}
      onChange={(event) => window.dispatchEvent(new CustomEvent(changeFormatEvent, { detail: event.target.value }))}>
      {formatOptions.map(([type, label]) => (
        <option key={type} value={type}>{label}</option>
      ))}
    </select>
  );
}
