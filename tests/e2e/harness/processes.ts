// Every driver is started as the leader of its own process group, and the app with its WebKit helper
// processes stays in that group: killing the group leaves nothing behind.
import { readFileSync, readdirSync } from 'node:fs';

type Member = { pid: number; name: string };

const liveGroups = new Set<number>();

export function trackGroup(pgid: number): void {
  liveGroups.add(pgid);
}

/** Processes of the group that still run (zombies waiting for a parent to reap them do not count). */
export function groupMembers(pgid: number): Member[] {
  const members: Member[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat: string;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    // "pid (comm) state ppid pgrp ...": comm may hold spaces and parentheses, so split after the last ')'.
    const close = stat.lastIndexOf(')');
    const fields = stat.slice(close + 2).split(' ');
    if (Number(fields[2]) === pgid && fields[0] !== 'Z' && fields[0] !== 'X') {
      members.push({ pid: Number(entry), name: stat.slice(stat.indexOf('(') + 1, close) });
    }
  }
  return members;
}

function signalGroup(pgid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pgid, signal);
  } catch {
    // ESRCH: the group is gone already.
  }
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function waitUntil(pgid: number, ms: number, counts: (m: Member) => boolean = () => true): Promise<boolean> {
  const deadline = Date.now() + ms;
  while (groupMembers(pgid).some(counts)) {
    if (Date.now() >= deadline) return false;
    await sleep(25);
  }
  return true;
}

/**
 * Ends a driver's process group. First waits up to `graceMs` for the app and WebKit's network
 * process (which writes web storage) to exit on their own, then sends SIGTERM, then SIGKILL.
 * The driver and the web process, which keeps nothing, are not waited for (the web process lingers
 * almost a second after the app quits). Resolves once no member runs.
 */
export async function endGroup(pgid: number, graceMs: number): Promise<void> {
  if (graceMs > 0) await waitUntil(pgid, graceMs, (m) => m.pid !== pgid && !m.name.startsWith('WebKitWebProc'));
  signalGroup(pgid, 'SIGTERM');
  if (!(await waitUntil(pgid, 2_000))) {
    signalGroup(pgid, 'SIGKILL');
    if (!(await waitUntil(pgid, 5_000))) {
      const left = groupMembers(pgid).map((m) => `${m.name}[${m.pid}]`).join(', ');
      throw new Error(`processes survived SIGKILL: ${left}`);
    }
  }
  liveGroups.delete(pgid);
}

/** Ends every group still running: apps a test left open and launches cut short by a timeout. */
export async function endAllGroups(): Promise<void> {
  await Promise.all([...liveGroups].map((pgid) => endGroup(pgid, 0)));
}

// Last resort when a test file's process exits without closing its apps.
process.on('exit', () => {
  for (const pgid of liveGroups) signalGroup(pgid, 'SIGKILL');
});
