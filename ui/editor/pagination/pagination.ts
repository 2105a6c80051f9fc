// The editor's pages: our own pagination plugin, with the measurer and the frame scheduler replaceable for tests.
import { Extension } from '@tiptap/core';
import { paginationPlugin, type PaginationOptions } from './paginationPlugin';

export const Pagination = Extension.create<PaginationOptions>({
  name: 'pagination',
  addOptions() {
    return {};
  },
  addProseMirrorPlugins() {
    return [paginationPlugin(this.options)];
  },
});
