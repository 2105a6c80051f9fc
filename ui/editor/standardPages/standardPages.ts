// The editor's Standard pages, in place of the measured Classic pages.
import { Extension } from '@tiptap/core';
import { layoutView } from '../../host/client';
import { standardPagesPlugin, type StandardPagesOptions } from './standardPagesPlugin';
import type { StandardViewAnswer } from './viewDecorations';
import './standardPages.css';

export const StandardPages = Extension.create<StandardPagesOptions>({
  name: 'standardPages',
  addOptions() {
    return {
      settings: () => ({ paper: 'letter', sceneNumbers: false }),
      layout: (payload: string) => layoutView(payload) as Promise<StandardViewAnswer>,
    };
  },
  addProseMirrorPlugins() {
    return [standardPagesPlugin(this.options)];
  },
});
