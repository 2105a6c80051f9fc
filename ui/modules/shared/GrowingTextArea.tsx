// A text field that wraps and grows to show its whole text, also when its column narrows.
import { useLayoutEffect, useRef, type TextareaHTMLAttributes } from 'react';

function fitHeight(area: HTMLTextAreaElement | null) {
  if (!area) return;
  area.style.height = 'auto';
  area.style.height = `${area.scrollHeight}px`;
}

interface GrowingTextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'value' | 'onChange' | 'rows'> {
  value: string;
  onChange(value: string): void;
  // One line of text that wraps on screen: Enter adds no line break, pasted ones become spaces.
  singleLine?: boolean;
}

export function GrowingTextArea({ value, onChange, singleLine = false, onKeyDown, ...rest }: GrowingTextAreaProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => fitHeight(field.current), [value]);
  useLayoutEffect(() => {
    const area = field.current;
    if (!area || typeof ResizeObserver === 'undefined') return;
    let width = area.clientWidth;
    const observer = new ResizeObserver(() => {
      if (area.clientWidth === width) return; // its own height change
      width = area.clientWidth;
      fitHeight(area);
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, []);
  return (
    <textarea dir="auto" ref={field} rows={1} {...rest} value={value}
      onChange={(e) => onChange(singleLine ? e.target.value.replace(/\r?\n/g, ' ') : e.target.value)}
      onKeyDown={(e) => {
        if (singleLine && e.key === 'Enter') e.preventDefault();
        onKeyDown?.(e);
      }} />
  );
}
