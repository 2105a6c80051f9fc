// Opens external links (new-window links, or links clicked with Ctrl or Shift) in the system's
// default handler instead of inside the app's window.
(() => {
  const externalSchemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : event.target?.parentElement;
    const link = start?.closest('a');
    if (!link || !link.getAttribute('href')) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try {
      address = new URL(link.href);
    } catch {
      return;
    }
    if (!externalSchemes.has(address.protocol)) return;
    event.preventDefault();
    fetch('reelquill://app/__ipc/open_external', {
      method: 'POST',
      body: JSON.stringify({ url: address.href }),
    }).catch(() => {});
  });
})();
