// The processes of a tree and their CPU time, from /proc (Linux), for the
// benchmarks that read a browser's CPU use.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export const TICKS = 100;  // clock ticks per second in /proc/PID/stat (USER_HZ)

// `root` and every process below it, each as { pid, cpu } with cpu its
// user and system time in seconds so far.
export function processTree(root) {
  const stats = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(join('/proc', name, 'stat'), 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(name), ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / TICKS });
    } catch { /* gone meanwhile */ }
  }
  const inTree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const s of stats) if (!inTree.has(s.pid) && inTree.has(s.ppid)) { inTree.add(s.pid); grew = true; }
  }
  return stats.filter((s) => inTree.has(s.pid)).map(({ pid, cpu }) => ({ pid, cpu }));
}
