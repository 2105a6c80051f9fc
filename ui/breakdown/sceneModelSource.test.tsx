// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { SceneModel } from '../host/sceneModel';
import { projectStore } from '../state/appStore';
import { defaultProjectData } from '../state/defaults';
import { useSceneModel } from './sceneModelSource';

const asked: { payload: string; answer(model: SceneModel): void }[] = [];
vi.mock('../host/client', () => ({
  sceneModel: (payload: string) => new Promise<SceneModel>((resolve) => asked.push({ payload, answer: resolve })),
}));

const model = (pages: number): SceneModel => ({ pages, scenes: [] });
let seen: (SceneModel | null)[] = [];
function Probe() {
  seen.push(useSceneModel());
  return null;
}
const script = (text: string) => ({ type: 'doc', content: [{ type: 'action', content: [{ type: 'text', text }] }] });

beforeEach(() => {
  vi.useFakeTimers();
  asked.length = 0;
  seen = [];
  projectStore.getState().setProjectData(defaultProjectData());
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test('asks at once when shown, again a moment after edits, and keeps only the latest answer', async () => {
  render(<Probe />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(asked).toHaveLength(1);

  // Typing meanwhile: one question after the edits settle, not one per keystroke.
  act(() => projectStore.getState().updateScriptContent(script('a')));
  act(() => projectStore.getState().updateScriptContent(script('ab')));
  await act(() => vi.advanceTimersByTimeAsync(299));
  expect(asked).toHaveLength(1);
  await act(() => vi.advanceTimersByTimeAsync(1));
  expect(asked).toHaveLength(2);
  expect(JSON.parse(asked[1]!.payload).document).toEqual(script('ab'));

  // The first question's answer comes last: it is dropped.
  await act(async () => asked[1]!.answer(model(2)));
  await act(async () => asked[0]!.answer(model(1)));
  expect(seen.at(-1)).toEqual(model(2));

  // Another project: the old answer is not shown for it.
  act(() => projectStore.getState().setProjectData(defaultProjectData()));
  expect(seen.at(-1)).toBeNull();
});

test('stops asking once nothing shows the model', async () => {
  const { unmount } = render(<Probe />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  unmount();
  projectStore.getState().updateScriptContent(script('later'));
  await vi.advanceTimersByTimeAsync(1000);
  expect(asked).toHaveLength(1);
});
