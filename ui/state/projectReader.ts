// A project file's record from the host's answer. A small file's text comes with the answer; a large one's
// bytes arrive over the host's loopback handoff in messages of a megabyte, each decoded as it comes
// (receiveHandoff), so the page keeps answering during the transfer and the notice shows how far it is. Only
// the parse of the whole text holds the page (a worker would have to send the record back, and that copy
// costs more than the parse).
import { receiveHandoff, type ProjectFileAnswer } from '../host/client';
import { parseProjectText } from './projectFileFormat';

export type ProjectRecord = { record: Record<string, unknown>; isFullProject: boolean };

export async function readProjectAnswer(
  answer: ProjectFileAnswer,
  progress?: (fraction: number) => void,
): Promise<ProjectRecord> {
  const text = 'text' in answer ? answer.text : await receiveHandoff(answer, progress);
  return parseProjectText(text);
}
