// A click on a link in the script opens its address in the system's handler, through the host.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { openExternal } from '../../host/client';

export function linkAddressAt(target: EventTarget | null, root: Element): string | null {
  const start = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  const link = start?.closest('a[href]');
  if (!link || !root.contains(link)) return null;
  return link.getAttribute('href');
}

export const LinkClick = Extension.create({
  name: 'linkClick',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('linkClick'),
        props: {
          handleDOMEvents: {
            click: (view, event) => {
              if (event.button !== 0) return false;
              const address = linkAddressAt(event.target, view.dom);
              if (!address) return false;
              // The page script would open new-window links too; one opening is enough.
              event.preventDefault();
              openExternal(address).catch((error: unknown) => console.error('Failed to open link', error));
              return false;
            },
          },
        },
      }),
    ];
  },
});
