// When the at sign starts a suggestion: at the start of its text run or after white space, with no space after it.
import type { SuggestionMatch, Trigger } from '@tiptap/suggestion';

// Where the at sign stands in `before` (the run's text up to the cursor) and the query after it, or null.
export function mentionQuery(before: string, char = '@'): { at: number; query: string } | null {
  const at = before.lastIndexOf(char);
  if (at < 0) return null;
  const query = before.slice(at + char.length);
  if (/\s/.test(query)) return null;
  if (at > 0 && !/\s/.test(before[at - 1]!)) return null;
  return { at, query };
}

// Only the text run holding the cursor counts: a mention or a line break before it starts a new run.
export function findMentionMatch({ char, $position }: Trigger): SuggestionMatch {
  const run = $position.nodeBefore;
  if (!run?.isText || !run.text) return null;
  const found = mentionQuery(run.text, char);
  if (!found) return null;
  const from = $position.pos - run.text.length + found.at;
  return { range: { from, to: $position.pos }, query: found.query, text: char + found.query };
}
