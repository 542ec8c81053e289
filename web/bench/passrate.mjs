// The game's pass rate and CPU use in headless chromium, for passrate.sh:
//   node web/bench/passrate.mjs BUILD SECONDS
// prints "passes seconds cpu_seconds": the game's passes (frames it drew)
// over SECONDS from its first drawn frame, and the CPU time that chromium
// (all its processes: browser, page, GPU stand-in) used over that window.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';

const [build, seconds = '10'] = process.argv.slice(2);
const TICKS = 100;  // clock ticks per second in /proc/PID/stat (USER_HZ)

// CPU seconds of `root` and every process below it.
function treeCpu(root) {
  const stats = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(join('/proc', name, 'stat'), 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(name), ppid: Number(fields[1]), cpu: Number(fields[11]) + Number(fields[12]) });
    } catch { /* gone meanwhile */ }
  }
  const inTree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const s of stats) if (!inTree.has(s.pid) && inTree.has(s.ppid)) { inTree.add(s.pid); grew = true; }
  }
  return stats.filter((s) => inTree.has(s.pid)).reduce((sum, s) => sum + s.cpu, 0) / TICKS;
}

const server = await serveFolder(join(build, 'site'), 0);
const browser = await launchChromium(build);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.evaluate(() => {
    // From the first frame the game drew (sdl12-compat's black one first).
    const t = window.__bench = { count: -1, start: 0 };
    window.volamo.onFrame = () => {
      if (t.count < 0 && window.volamo.frames < 2) return;
      if (t.count < 0) t.start = performance.now();
      t.count += 1;
      t.now = performance.now();
    };
  });
  await page.keyboard.press('KeyX');
  await page.waitForFunction(() => window.__bench.count >= 0, { timeout: 60000 });
  const pid = browser.process().pid;
  const cpu0 = treeCpu(pid);
  await page.waitForFunction((s) => window.__bench.count >= 0 && window.__bench.now - window.__bench.start >= s * 1000,
    { timeout: (Number(seconds) + 60) * 1000, polling: 100 }, Number(seconds));
  const cpu1 = treeCpu(pid);
  const { count, start, now } = await page.evaluate(() => window.__bench);
  console.log(`${count} ${((now - start) / 1000).toFixed(3)} ${(cpu1 - cpu0).toFixed(3)}`);
} finally {
  await browser.close();
  server.close();
}
