// The game's pass rate and CPU use in a headless browser, for passrate.sh:
//   node web/bench/passrate.mjs BUILD SECONDS RATIO [BROWSER]
// prints "passes play_seconds cpu_seconds wall_seconds": the game's passes
// over SECONDS of play from its first one (the wall time less the pauses
// after points, as in sleepcount.c), with the page at RATIO device pixels
// per CSS pixel, and the CPU time that the browser (all its processes:
// browser, page, GPU stand-in) used over that window. BROWSER: chromium
// (default) or firefox.
//
// A pass is counted by its sleep, as on the desktop: the game's SDL_Delay
// of 5 ms becomes, through sdl12-compat, SDL 2 and Asyncify's
// emscripten_sleep, one setTimeout of 5 ms that resumes the game. Frames
// would not do: a pass where nothing moved draws nothing.
import { join, resolve } from 'node:path';
import { launchBrowser } from '../browser.mjs';
import { processTree } from './proc-cpu.mjs';
import { serveFolder } from '../serve.mjs';

const [buildArg, seconds = '10', ratio = '1', browserName = 'chromium'] = process.argv.slice(2);
const build = resolve(buildArg);
const PASS_MS = 5;      // the game's sleep a pass (game/Game.h)
const PAUSE_MS = 2000;  // its pause after a point
// CPU seconds of `root` and every process below it.
const treeCpu = (root) => processTree(root).reduce((sum, s) => sum + s.cpu, 0);

const server = await serveFolder(join(build, 'site'), 0);
const browser = await launchBrowser(build, { name: browserName });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720, deviceScaleFactor: Number(ratio) });
  // Before the page's scripts: the passes' sleeps, counted from the first,
  // and the time spent in the game's pauses after a point (a timer of their
  // own length; the page has timers of its own), left out of the time of
  // play as on the desktop (sleepcount.c).
  await page.evaluateOnNewDocument((passMs, pauseMs) => {
    const t = window.__bench = { count: -1, start: 0, now: 0, paused: 0, done: false };
    const setTimeout = window.setTimeout;
    window.setTimeout = function (callback, ms, ...rest) {
      if (ms === passMs && !t.done) {
        t.now = performance.now();
        if (t.count < 0) t.start = t.now;
        t.count += 1;
      } else if (ms === pauseMs && t.count >= 0 && !t.done && typeof callback === 'function') {
        const before = performance.now();
        const wrapped = callback;
        callback = function (...args) {
          if (!t.done) t.paused += performance.now() - before;
          return wrapped.apply(this, args);
        };
      }
      return setTimeout.call(this, callback, ms, ...rest);
    };
  }, PASS_MS, PAUSE_MS);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.volamo?.state === 'idle' || window.volamo?.state === 'ready', { timeout: 60000 });
  await page.keyboard.press('KeyX');
  await page.waitForFunction(() => window.__bench.count >= 0, { timeout: 60000 });
  const pid = browser.process().pid;
  const cpu0 = treeCpu(pid);
  await page.waitForFunction((s) => {
    const t = window.__bench;
    if (t.now - t.start - t.paused >= s * 1000) t.done = true;
    return t.done;
  }, { timeout: (Number(seconds) + 60) * 1000, polling: 'raf' }, Number(seconds));
  const cpu1 = treeCpu(pid);
  const { count, start, now, paused } = await page.evaluate(() => window.__bench);
  console.log(`${count} ${((now - start - paused) / 1000).toFixed(3)} ${(cpu1 - cpu0).toFixed(3)} ${((now - start) / 1000).toFixed(3)}`);
} finally {
  await browser.close();
  server.close();
}
