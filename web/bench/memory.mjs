// The page's memory over many games and over a long one, in headless
// chromium (Linux: it reads /proc):
//   node web/bench/memory.mjs [BUILD] [GAMES] [MINUTES]
// after `make web` (BUILD, default build-web; GAMES default 100; MINUTES
// default 10). First GAMES games in one page, each started with Space and
// ended with Escape after its first frames; then one game left to play for
// MINUTES, its bats moved by held keys. After a garbage collection, at each
// reading: the listeners on window and document, the page's JS heap, and
// the browser's memory: the proportional set size (PSS) of chromium's
// processes, summed, so that shared pages count once.
// Goals: after GAMES games within 32 MiB of the figure after 10; over the
// long game no growth beyond 8 MiB from its first minute.
// A benchmark, not a test: its figures depend on the machine and its load.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const [where = join(top, 'build-web'), games = '100', minutes = '10'] = process.argv.slice(2);
const build = resolve(where);
const MIB = 1024 * 1024;
const LIMIT = 120000;

// The PSS, in bytes, of `root` and every process below it.
function treePss(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(join('/proc', name, 'stat'), 'utf8');
      parents.set(Number(name), Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parents) if (!tree.has(pid) && tree.has(ppid)) { tree.add(pid); grew = true; }
  }
  let kib = 0;
  for (const pid of tree) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (match) kib += Number(match[1]);
    } catch { /* gone meanwhile */ }
  }
  return kib * 1024;
}

// In the page, before its scripts: the listeners on window and document.
function countListeners() {
  const live = new Map();
  const key = (target, type, options) => (target === window ? 'w ' : 'd ') + type + ' ' +
    (typeof options === 'boolean' ? options : !!options?.capture);
  const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if ((this === window || this === document) && listener) {
      const k = key(this, type, options);
      if (!live.has(k)) live.set(k, new Set());
      live.get(k).add(listener);
    }
    return add.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    if (this === window || this === document) live.get(key(this, type, options))?.delete(listener);
    return remove.call(this, type, listener, options);
  };
  window.__listeners = () => [...live.values()].reduce((n, set) => n + set.size, 0);
}

const server = await serveFolder(join(build, 'site'), 0);
const browser = await launchChromium(build, { protocolTimeout: LIMIT * 2 });
const mib = (bytes) => (bytes / MIB).toFixed(1).padStart(8);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.evaluateOnNewDocument(countListeners);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.volamo.state === 'idle', { timeout: LIMIT });
  const client = await page.createCDPSession();
  const pid = browser.process().pid;
  const reading = async () => {
    await client.send('HeapProfiler.collectGarbage');
    const { usedSize } = await client.send('Runtime.getHeapUsage');
    return { listeners: await page.evaluate(() => window.__listeners()), heap: usedSize, browser: treePss(pid) };
  };
  const waitFrames = async (count) => {
    const start = await page.evaluate(() => window.volamo.frames);
    await page.waitForFunction((n) => window.volamo.frames >= n, { timeout: LIMIT, polling: 'raf' }, start + count);
  };
  const row = (label, r) => console.log(`${label.padEnd(14)} ${String(r.listeners).padStart(9)} ${mib(r.heap)} ${mib(r.browser)}`);
  const header = (first) => console.log(`${first.padEnd(14)} listeners  JS heap  browser (MiB)`);

  header('after games');
  const byGames = new Map([[0, await reading()]]);
  row('0', byGames.get(0));
  for (let game = 1; game <= Number(games); ++game) {
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.volamo.state === 'playing', { timeout: LIMIT, polling: 10 });
    await waitFrames(2);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.volamo.state === 'over', { timeout: LIMIT, polling: 10 });
    if (game % 10 === 0) {
      byGames.set(game, await reading());
      row(String(game), byGames.get(game));
    }
  }
  const tenth = byGames.get(10), last = byGames.get(Number(games));
  if (tenth && last) {
    const grown = last.browser - tenth.browser;
    console.log(`browser memory after ${games} games against after 10: ${grown >= 0 ? '+' : ''}${(grown / MIB).toFixed(1)} MiB ` +
      `(goal: within 32 MiB) ${Math.abs(grown) <= 32 * MIB ? 'met' : 'NOT met'}`);
  }

  // One long game, the bats kept moving by held keys, one key set a minute.
  console.log('');
  header('minutes played');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.volamo.state === 'playing', { timeout: LIMIT, polling: 10 });
  const byMinute = [];
  const keys = [['KeyS', 'ArrowUp'], ['KeyW', 'ArrowDown']];
  for (let minute = 0; minute <= Number(minutes); ++minute) {
    if (minute > 0) {
      const held = keys[minute % 2];
      for (const key of held) await page.keyboard.down(key);
      // Real minutes: a benchmark of memory over time played.
      await new Promise((resolve) => setTimeout(resolve, 60000));
      for (const key of held) await page.keyboard.up(key);
    }
    byMinute.push(await reading());
    row(String(minute), byMinute[minute]);
  }
  const state = await page.evaluate(() => window.volamo.state);
  if (state !== 'playing') throw new Error('the long game ended: ' + state);
  if (byMinute.length > 2) {
    const peak = Math.max(...byMinute.slice(1).map((r) => r.browser));
    const grown = peak - byMinute[1].browser;
    console.log(`browser memory over ${minutes} minutes, highest against minute 1: +${(grown / MIB).toFixed(1)} MiB ` +
      `(goal: at most 8 MiB) ${grown <= 8 * MIB ? 'met' : 'NOT met'}`);
  }
} finally {
  await browser.close();
  server.close();
}
