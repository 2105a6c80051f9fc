// Lets elements marked with data-reelquill-drag-region move the window, and a double click on them
// toggle maximized.
(() => {
  const mark = 'data-reelquill-drag-region';
  const blockingTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
  const blockingRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

  const call = (command) =>
    fetch(`reelquill://app/__ipc/${command}`, { method: 'POST', body: '{}' }).catch(() => {});

  const interactive = (element) =>
    blockingTags.has(element.tagName) ||
    element.isContentEditable ||
    (element.hasAttribute('tabindex') && element.tabIndex !== -1) ||
    blockingRoles.has((element.getAttribute('role') || '').trim().toLowerCase());

  // Only a press on the marked element itself counts; interactive ancestors that are not marked
  // themselves, and any mark set to "false", keep the press for the page.
  const isDragTarget = (target) => {
    if (!(target instanceof Element) || !target.hasAttribute(mark)) return false;
    for (let element = target; element; element = element.parentElement) {
      const marked = element.hasAttribute(mark);
      if (marked && element.getAttribute(mark) === 'false') return false;
      if (!marked && interactive(element)) return false;
    }
    return true;
  };

  let secondPress = null;

  window.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !isDragTarget(event.target)) return;
    if (event.detail === 2) {
      secondPress = { x: event.screenX, y: event.screenY };
      return;
    }
    secondPress = null;
    call('window_start_move');
  });

  window.addEventListener('mouseup', (event) => {
    if (event.button !== 0 || !secondPress) return;
    const press = secondPress;
    secondPress = null;
    if (event.screenX === press.x && event.screenY === press.y && isDragTarget(event.target)) {
      call('window_toggle_maximize');
    }
  });
})();
