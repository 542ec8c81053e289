// How fast the page gets going on a phone's line, in headless chromium with
// the DevTools protocol's network emulation (puppeteer's "Fast 4G" and
// "Slow 4G" presets, and no emulation for comparison):
//   node web/bench/load.mjs [BUILD] [RUNS]      (after `make web`; RUNS: 3)
// Each run is a fresh browser context (nothing cached), served by
// web/serve.mjs as `make play-web` serves it (gzip): a first visit, and a
// repeat visit once the service worker has cached the build (the page then
// comes from that cache, the line unused). Figures, from the navigation's
// start in the page's own clock:
//   ready  the start prompt is ready for a tap: window.volamo.state is
//          'idle', the game's files fetched and compiled while the prompt
//          showed
//   tap    from a tap at that moment to the first frame the game draws
//   KiB    what came over the line (transfer sizes) up to that frame
// A benchmark, not a test: its figures depend on the machine and its load.
import { join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { launchChromium } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';

const build = resolve(process.argv[2] || 'build-web');
const runs = Number(process.argv[3] || 3);
const LIMIT = 180000;  // ms
const GOALS = { 'Fast 4G': { ready: 2000, tap: 150 } };

const { PredefinedNetworkConditions } = createRequire(join(build, 'node', 'package.json'))('puppeteer-core');
const presets = [['none', null], ['Fast 4G', PredefinedNetworkConditions['Fast 4G']],
  ['Slow 4G', PredefinedNetworkConditions['Slow 4G']]];

// In the page, before its scripts: the time of each state the page enters,
// of the first touch, and of the first frame that is not all black.
function watch() {
  const t = window.__load = { states: {}, touch: null, frame: null };
  let value;
  Object.defineProperty(window, 'volamo', {
    configurable: true,
    get: () => value,
    set(v) {
      value = v;
      let state = v.state;
      t.states[state] ??= performance.now();
      Object.defineProperty(v, 'state', {
        configurable: true, enumerable: true, get: () => state,
        set(s) { state = s; t.states[s] ??= performance.now(); },
      });
    },
  });
  window.addEventListener('touchstart', () => { t.touch ??= performance.now(); }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    put.call(this, image, ...rest);
    if (t.frame === null && t.touch !== null && this.canvas.id === 'canvas') {
      const d = image.data;
      for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) { t.frame = performance.now(); break; }
    }
  };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const summary = (xs) => `${median(xs).toFixed(0).padStart(6)} (${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)})`;

// The page is ready for a tap when its state is 'idle': the prompt shows and
// the game's files are fetched and compiled (while they come it is 'loading').
const readyState = 'idle';
const server = await serveFolder(join(build, 'site'), 0);
const origin = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium(build, { protocolTimeout: LIMIT });
// One visit to the page on the line `conditions`; answers its figures. A
// first visit (`repeat` false) keeps the service worker from registering:
// its own downloads are not on the emulated line, which is the page's alone.
// A repeat visit comes after a first one whose worker has cached the build.
async function visit(conditions, repeat) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
    await page.evaluateOnNewDocument(watch);
    if (repeat) {
      await page.goto(origin, { waitUntil: 'load', timeout: LIMIT });
      await page.waitForFunction(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration?.active?.state === 'activated' && (await caches.keys()).some((k) => k.startsWith('volamo-'));
      }, { timeout: LIMIT, polling: 50 });
    } else {
      await page.evaluateOnNewDocument(() => {
        if (navigator.serviceWorker) navigator.serviceWorker.register = () => new Promise(() => {});
      });
    }
    await page.emulateNetworkConditions(conditions);
    await page.goto(origin, { waitUntil: 'domcontentloaded', timeout: LIMIT });
    await page.waitForFunction((state) => window.__load.states[state] !== undefined,
      { timeout: LIMIT, polling: 10 }, readyState);
    await page.touchscreen.tap(422, 195);
    await page.waitForFunction(() => window.__load.frame !== null, { timeout: LIMIT, polling: 10 });
    const t = await page.evaluate(() => ({
      ...window.__load,
      bytes: performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
        .reduce((sum, e) => sum + (e.transferSize || 0), 0),
    }));
    return { ready: t.states[readyState], tap: t.frame - t.touch, kib: t.bytes / 1024 };
  } finally {
    await context.close();
  }
}

try {
  console.log(`${runs} runs each; ms from the navigation's start: median (min-max); ready: window.volamo.state === '${readyState}' (the game fetched and compiled)`);
  console.log(`${'line'.padEnd(9)} ${'visit'.padEnd(7)} ${'ready at'.padStart(16)} ${'tap to frame'.padStart(16)} ${'KiB'.padStart(7)}`);
  for (const repeat of [false, true]) {
    for (const [label, conditions] of presets) {
      const figures = [];
      for (let run = 0; run < runs; ++run) figures.push(await visit(conditions, repeat));
      const ready = figures.map((f) => f.ready), tap = figures.map((f) => f.tap);
      const goal = !repeat && GOALS[label];
      const verdict = goal ? `  goals: ready <= ${goal.ready} ms ${median(ready) <= goal.ready ? 'met' : 'MISSED'}, ` +
        `tap <= ${goal.tap} ms ${median(tap) <= goal.tap ? 'met' : 'MISSED'}` : '';
      console.log(`${label.padEnd(9)} ${(repeat ? 'repeat' : 'first').padEnd(7)} ${summary(ready).padStart(16)} ` +
        `${summary(tap).padStart(16)} ${median(figures.map((f) => f.kib)).toFixed(0).padStart(7)}${verdict}`);
    }
  }
} finally {
  await browser.close();
  server.close();
}
