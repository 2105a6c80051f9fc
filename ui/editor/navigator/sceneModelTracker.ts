// The host's last scene model, kept on the document as it changes: each scene is remembered at its heading's
// position in the document that was sent, and that position is carried through every edit made since, so an
// answer that arrives late still lands on the right headings. A heading typed since has no entry yet.
import type { Node as PMNode } from '@tiptap/pm/model';
import { Mapping, type Mappable } from '@tiptap/pm/transform';
import type { Scene, SceneModel } from '../../host/sceneModel';
import { flattenBlocks } from '../standardPages/flatBlocks';

interface Pending {
  doc: PMNode;
  mapping: Mapping;
}

export class SceneModelTracker {
  private pending = new Set<Pending>();
  // Scenes by the position of their heading in the current document.
  private scenes = new Map<number, Scene>();

  // Remembers the document a request is made for; the answer is given back with the returned token.
  sent(doc: PMNode): object {
    const request: Pending = { doc, mapping: new Mapping() };
    this.pending.add(request);
    return request;
  }

  // Every change to the document since, in order.
  changed(mapping: Mappable): void {
    for (const request of this.pending) request.mapping.appendMapping(mapping as Mapping);
    if (this.scenes.size === 0) return;
    const moved = new Map<number, Scene>();
    for (const [pos, scene] of this.scenes) {
      const result = mapping.mapResult(pos, 1);
      if (!result.deletedAfter) moved.set(result.pos, scene);
    }
    this.scenes = moved;
  }

  // Takes the answer to a request; answers to requests older than the one answered last are dropped.
  answered(token: object, model: SceneModel): boolean {
    const request = token as Pending;
    if (!this.pending.has(request)) return false;
    for (const older of this.pending) {
      this.pending.delete(older);
      if (older === request) break;
    }
    const blocks = flattenBlocks(request.doc);
    const scenes = new Map<number, Scene>();
    for (const scene of model.scenes) {
      const block = blocks[scene.block];
      if (!block || block.node.type.name !== 'sceneHeading') continue;
      const result = request.mapping.mapResult(block.pos, 1);
      if (!result.deletedAfter) scenes.set(result.pos, scene);
    }
    this.scenes = scenes;
    return true;
  }

  // Forgets a request that failed, so that it holds no mapping any longer.
  failed(token: object): void {
    this.pending.delete(token as Pending);
  }

  sceneAt(pos: number): Scene | undefined {
    return this.scenes.get(pos);
  }
}
