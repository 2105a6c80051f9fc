// The dashboard's page count: words of the script at 250 a page.

const wordsPerPage = 250;

// Older files hold the script as markup: every tag goes, an unclosed one to the end of the text.
function markupText(markup: string): string {
  return markup.replace(/<[^>]*(?:>|$)/g, '');
}

// The characters a regular expression's \s matches.
function isSpace(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 160) return false;
  return (
    code === 160 || code === 5760 || (code >= 8192 && code <= 8202) || code === 8232 || code === 8233 ||
    code === 8239 || code === 8287 || code === 12288 || code === 65279
  );
}

// Runs of characters other than white space, counted in place: the dashboard counts on the frame that shows
// an opened project, where joining and splitting the text of a long script took longer than the rest of it.
function wordsIn(text: string): number {
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const space = isSpace(text.charCodeAt(i));
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return words;
}

// Every text node is a word boundary at both ends (a run split by marks counts twice); other leaves hold none.
function documentWords(root: unknown): number {
  let words = 0;
  // Iterative, so a deeply nested document from a file cannot exhaust the stack.
  const pending: unknown[] = [root];
  while (pending.length > 0) {
    const node = pending.pop();
    if (node === null || node === undefined) continue;
    const { text, content } = node as { text?: unknown; content?: unknown };
    if (typeof text === 'string' && text !== '') words += wordsIn(text);
    else if (Array.isArray(content)) for (let i = content.length - 1; i >= 0; i--) pending.push(content[i]);
  }
  return words;
}

export function scriptWordCount(scriptContent: unknown): number {
  return typeof scriptContent === 'string' ? wordsIn(markupText(scriptContent)) : documentWords(scriptContent);
}

export function estimatePages(scriptContent: unknown): number {
  return Math.max(1, Math.ceil(scriptWordCount(scriptContent) / wordsPerPage));
}
