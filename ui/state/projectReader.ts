// A project file's record from the host's answer. A small file's text comes with the answer; a large one's
// bytes arrive over the host's loopback handoff in messages of a megabyte, each copied into place as it comes
// (receiveHandoff), so the page keeps answering during the transfer and the notice shows how far it is. Only
// decoding and parsing the whole text hold the page (a worker would have to send the record back, and that copy
// costs more than the parse). The host checks the record while the text travels (`checked`); nothing is
// returned, so nothing replaces the open project, before that check has passed.
import { receiveHandoff, type ProjectFileAnswer } from '../host/client';
import { parseProjectText } from './projectFileFormat';

export type ProjectRecord = { record: Record<string, unknown>; isFullProject: boolean };

export async function readProjectAnswer(
  answer: ProjectFileAnswer,
  progress?: (fraction: number) => void,
): Promise<ProjectRecord> {
  let read: ProjectRecord;
  try {
    const text = 'text' in answer ? answer.text : await receiveHandoff(answer, progress);
    // The host's check counts the levels too, and is waited for below.
    read = parseProjectText(text, answer.checked !== undefined);
  } catch (error) {
    // The host's reason first: it words every refusal, and the page's parse only knows "not JSON".
    await answer.checked;
    throw error;
  }
  await answer.checked;
  return read;
}
