// A project file's record from the host's answer. A small file's text comes with the answer; a large one's
// bytes arrive over the host's loopback handoff in messages of a megabyte, each decoded as it comes, so the
// page keeps answering during the transfer and the notice shows how far it is. Only the parse of the whole
// text holds the page (a worker would have to send the record back, and that copy costs more than the parse).
import type { Handoff, ProjectFileAnswer } from '../host/client';
import { parseProjectText } from './projectFileFormat';

export type ProjectRecord = { record: Record<string, unknown>; isFullProject: boolean };

const unreadable = "the host's answer could not be read";

// The host sends the size as text, then the UTF-8 bytes in binary messages; each message taken asks for the next.
export function receiveHandoff(handoff: Handoff, progress: (fraction: number) => void = () => {}): Promise<string> {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(handoff.url);
    socket.binaryType = 'arraybuffer';
    const decoder = new TextDecoder();
    const parts: string[] = [];
    let size = -1;
    let received = 0;
    let told = performance.now();
    let settled = false;
    const settle = (error?: string) => {
      if (settled) return;
      settled = true;
      socket.close();
      if (error) reject(new Error(error));
      else resolve(parts.join(''));
    };
    socket.onmessage = (event: MessageEvent<string | ArrayBuffer>) => {
      if (typeof event.data === 'string') {
        const announced = Number(event.data);
        if (size >= 0 || !Number.isSafeInteger(announced) || announced < 0) return settle(unreadable);
        size = announced;
      } else {
        if (size < 0 || received + event.data.byteLength > size) return settle("the host's answer is longer than announced");
        received += event.data.byteLength;
        parts.push(decoder.decode(event.data, { stream: true }));
        socket.send('next');
        // The notice redraws at most every tenth of a second, not for every message.
        const now = performance.now();
        if (now - told >= 100) {
          told = now;
          progress(received / size);
        }
      }
      if (received === size) {
        parts.push(decoder.decode());
        settle();
      }
    };
    socket.onerror = () => settle(unreadable);
    socket.onclose = () => settle("the host's answer ended early");
  });
}

export async function readProjectAnswer(
  answer: ProjectFileAnswer,
  progress?: (fraction: number) => void,
): Promise<ProjectRecord> {
  const text = 'text' in answer ? answer.text : await receiveHandoff(answer, progress);
  return parseProjectText(text);
}
