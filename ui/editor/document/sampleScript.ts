// The script a new project starts with, as markup.
export const sampleScript =
  '<div class="scene-heading">INT. KITCHEN - DAY</div>' +
  '<div class="action">Sunlight streams through the window. JOHN (30s) pours a cup of coffee. He looks exhausted.</div>' +
  '<div class="character">JOHN</div>' +
  '<div class="parenthetical">(sighs)</div>' +
  '<div class="dialogue">Another long day.</div>';
