// The dialog of `askInApp`: the first question waiting, its buttons in a row, the primary one focused.
import { useRef } from 'react';
import { useStore } from 'zustand';
import { questionStore } from '../state/questions';
import { useModalKeys } from './useModalKeys';
import './QuestionDialog.css';

export function QuestionDialog() {
  const question = useStore(questionStore, (s) => s.queue[0]);
  const box = useRef<HTMLDivElement>(null);
  useModalKeys(question !== undefined, () => question?.answer(question.dismissId), box);
  if (!question) return null;
  return (
    <div className="settings-overlay">
      <div className="question-box" role="alertdialog" aria-label={question.title} aria-describedby="question-text"
        ref={box} tabIndex={-1}>
        <h2>{question.title}</h2>
        {question.text && <p id="question-text">{question.text}</p>}
        <div className="question-buttons">
          {question.choices.map((choice) => (
            <button key={choice.id} className={choice.primary ? 'question-primary' : 'question-secondary'}
              autoFocus={choice.primary} onClick={() => question.answer(choice.id)}>
              {choice.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
