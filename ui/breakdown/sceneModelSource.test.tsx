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

test('asks at once when shown, then one question at a time about the latest script, never an older project', async () => {
  render(<Probe />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(asked).toHaveLength(1);

  // Typing while the first question is out: one question about the latest script once it is answered.
  act(() => projectStore.getState().updateScriptContent(script('a')));
  act(() => projectStore.getState().updateScriptContent(script('ab')));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(asked).toHaveLength(1);
  await act(async () => asked[0]!.answer(model(1)));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(asked).toHaveLength(2);
  expect(JSON.parse(asked[1]!.payload).document).toEqual(script('ab'));
  await act(async () => asked[1]!.answer(model(2)));
  expect(seen.at(-1)).toEqual(model(2));

  // An edit when nothing is out is asked about at once.
  act(() => projectStore.getState().updateScriptContent(script('abc')));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(asked).toHaveLength(3);

  // Another project while that question is out: its answer is not shown for the new one, which is asked next.
  act(() => projectStore.getState().setProjectData(defaultProjectData()));
  expect(seen.at(-1)).toBeNull();
  await act(async () => asked[2]!.answer(model(3)));
  expect(seen.at(-1)).toBeNull();
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(asked).toHaveLength(4);
  await act(async () => asked[3]!.answer(model(4)));
  expect(seen.at(-1)).toEqual(model(4));
});

test('stops asking once nothing shows the model', async () => {
  const { unmount } = render(<Probe />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  unmount();
  projectStore.getState().updateScriptContent(script('later'));
  await vi.advanceTimersByTimeAsync(1000);
  expect(asked).toHaveLength(1);
});
