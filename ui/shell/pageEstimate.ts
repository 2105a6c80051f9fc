// The dashboard's page count: words of the script at 250 a page.

const wordsPerPage = 250;

// Older files hold the script as markup: every tag goes, an unclosed one to the end of the text.
function markupText(markup: string): string {
  return markup.replace(/<[^>]*(?:>|$)/g, '');
}

// A text node gives its text and a space; any other leaf (empty block, mention, line break) a space.
function documentText(root: unknown): string {
  const parts: string[] = [];
  // Iterative, so a deeply nested document from a file cannot exhaust the stack.
  const pending: unknown[] = [root];
  while (pending.length > 0) {
    const node = pending.pop();
    if (node === null || node === undefined) continue;
    const { text, content } = node as { text?: unknown; content?: unknown };
    if (typeof text === 'string' && text !== '') parts.push(text, ' ');
    else if (Array.isArray(content)) for (let i = content.length - 1; i >= 0; i--) pending.push(content[i]);
    else parts.push(' ');
  }
  return parts.join('');
}

export function scriptWordCount(scriptContent: unknown): number {
  const text = typeof scriptContent === 'string' ? markupText(scriptContent) : documentText(scriptContent);
  let words = 0;
  for (const piece of text.split(/\s+/)) if (piece !== '') words++;
  return words;
}

export function estimatePages(scriptContent: unknown): number {
  return Math.max(1, Math.ceil(scriptWordCount(scriptContent) / wordsPerPage));
}
