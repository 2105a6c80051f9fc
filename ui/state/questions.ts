// Questions the interface asks in its own dialog (not the system's): one at a time, each answered once
// with the id of the chosen button, or `dismissId` when closed with Escape.
import { createStore } from 'zustand';

export interface QuestionChoice {
  id: string;
  label: string;
  primary?: boolean;
}

export interface Question {
  title: string;
  text?: string;
  choices: QuestionChoice[];
  // What closing the dialog without a button means.
  dismissId: string;
}

interface Pending extends Question {
  answer(id: string): void;
}

export const questionStore = createStore<{ queue: Pending[] }>()(() => ({ queue: [] }));

export type Ask = (question: Question) => Promise<string>;

export const askInApp: Ask = (question) =>
  new Promise((resolve) => {
    const pending: Pending = {
      ...question,
      answer: (id) => {
        questionStore.setState((s) => ({ queue: s.queue.filter((q) => q !== pending) }));
        resolve(id);
      },
    };
    questionStore.setState((s) => ({ queue: [...s.queue, pending] }));
  });
