// The page's CPU use against pages that do nothing, little, or only a
// frame loop, in headless chromium and firefox-esr (Linux: it reads /proc):
//   node web/bench/cpu.mjs [BUILD] [SECONDS] [RUNS] [BROWSERS]
// after `make web` (BUILD, default build-web; SECONDS default 10; RUNS
// default 3; BROWSERS default "chromium firefox"). Each reading is a fresh
// browser with one page, in a 960x720 window at ratio 1, left 2 s to settle,
// then the CPU time of every process under the browser over SECONDS, as
// per cent of one core:
//   blank   an empty page
//   timer   an empty page running a 5 ms setTimeout loop (a pass's sleep)
//   frames  an empty page running a requestAnimationFrame loop
//   draw    the timer loop, and every 7th timer a new 320x240 picture on
//           a canvas scaled to 960x720, as many as the game shows (the
//           least a page can do that shows the game's pictures)
//   prompt  the game's page on its prompt, ready (nothing moves)
//   play    the game's page playing, from its first frame, no input
// Other ways of showing the draw page's pictures (draw-desync, draw-dirty, ...:
// DRAW_VARIANTS) and of play's (play-desync, play-dirty, ...: PLAY_VARIANTS)
// are read when named in VOLAMO_BENCH_CASES.
// VOLAMO_BENCH_CASES="blank prompt" reads only those; VOLAMO_BENCH_BEFORE=SITE
// adds "prompt-before" and "play-before", the same on another site folder
// (an earlier build), read in the same runs. Prints the median of
// the runs and their range for each, the median of each kind of the
// browser's processes (browser, renderer, gpu-process, ...), and the goals:
// the prompt within 0.5 points of the blank page; play at most 2.5 times
// the timer loop. A benchmark, not a test: its figures depend on the
// machine and its load.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchBrowser } from '../browser.mjs';
import { processTree } from './proc-cpu.mjs';
import { serveFolder } from '../serve.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const [where = join(top, 'build-web'), secondsArg = '10', runsArg = '3', browsersArg = 'chromium firefox']
  = process.argv.slice(2);
const build = resolve(where);
const seconds = Number(secondsArg), runs = Number(runsArg);
const LIMIT = 60000;
const SETTLE_MS = 2000;
// The game's passes a second over the pictures it shows a second with no
// input (about 185 and 27 here): the draw page shows one every this many.
const PASSES_PER_PICTURE = 7;

// What a browser's process does, from its command line: chromium's
// --type= (none: the browser process), firefox's -contentproc and its last
// word (tab, gpu, socket, ...; none: the main process).
// (Chromium's processes rewrite their command line into one string.)
function kindOf(pid) {
  const line = readFileSync(join('/proc', String(pid), 'cmdline'), 'utf8');
  const type = line.match(/--type=([\w-]+)/);
  if (type) return type[1];
  const args = line.split(/[\0 ]/).filter(Boolean);
  if (args.includes('-contentproc')) return 'content ' + args[args.length - 1];
  return 'browser';
}

// CPU seconds of `root` and every process below it, whole and by kind.
function treeCpu(root) {
  const byKind = {};
  let whole = 0;
  for (const s of processTree(root)) {
    let kind = 'gone';
    try { kind = kindOf(s.pid); } catch { /* gone meanwhile */ }
    byKind[kind] = (byKind[kind] || 0) + s.cpu;
    whole += s.cpu;
  }
  return { whole, byKind };
}

// The draw page's script: the timer loop, and every PASSES_PER_PICTURE-th
// timer a new 320x240 picture shown 3 times as large, in one of the ways
// below (the default, a canvas of 320x240 CSS-scaled with putImageData,
// is SDL's and the page's way).
//   context  the 2D context's attributes ({ alpha, desynchronized, willReadFrequently })
//   smooth   no image-rendering: pixelated (the browser's filtered scaling)
//   scale    'css' (width and height), 'transform' (a CSS scale of 3), or
//            'draw' (a canvas of 960x720, the picture put on a 320x240
//            canvas off the page and drawn over it with drawImage, unsmoothed)
//   bitmap   a 'bitmaprenderer' context given an ImageBitmap of each picture
//   dirty    only a 16x16 square of the picture changes, and only it is put
//            (putImageData's dirty rectangle)
function drawScript({ context = {}, smooth = false, scale = 'css', bitmap = false, dirty = false } = {}) {
  const big = scale === 'draw';
  const size = scale === 'css' ? 'width:960px;height:720px' : scale === 'transform'
    ? 'width:320px;height:240px;transform:scale(3);transform-origin:0 0' : 'width:960px;height:720px';
  return `
    const canvas = document.createElement('canvas');
    canvas.width = ${big ? 960 : 320}; canvas.height = ${big ? 720 : 240};
    canvas.style.cssText = 'position:fixed;left:0;top:0;${size}${smooth ? '' : ';image-rendering:pixelated'}';
    document.body.appendChild(canvas);
    const shown = canvas.getContext(${bitmap ? "'bitmaprenderer'" : `'2d', ${JSON.stringify(context)}`});
    const source = ${big || bitmap ? 'document.createElement(\'canvas\')' : 'canvas'};
    source.width = 320; source.height = 240;
    const context = ${big || bitmap ? `source.getContext('2d', ${JSON.stringify(context)})` : 'shown'};
    if (${big}) shown.imageSmoothingEnabled = false;
    const image = context.createImageData(320, 240), pixels = new Uint32Array(image.data.buffer);
    pixels.fill(0xff000000);
    let pass = 0, picture = 0;
    function show() {
      ++picture;
      if (${dirty}) {
        const x = (picture * 5) % 304, y = (picture * 3) % 224;
        for (let row = y; row < y + 16; ++row) pixels.fill(0xff000000 | picture * 0x10101, row * 320 + x, row * 320 + x + 16);
        context.putImageData(image, 0, 0, x, y, 16, 16);
      } else {
        image.data.fill(picture & 255);
        context.putImageData(image, 0, 0);
      }
      if (${big}) shown.drawImage(source, 0, 0, 960, 720);
      if (${bitmap}) createImageBitmap(image).then((b) => shown.transferFromImageBitmap(b));
    }
    (function loop() {
      if (++pass % ${PASSES_PER_PICTURE} === 0) show();
      setTimeout(loop, 5);
    })();`;
}
// Other ways of showing the draw page's pictures (drawScript's options),
// each a case of its own: draw-opaque is the page's canvas.
const DRAW_VARIANTS = {
  'draw-opaque': { context: { alpha: false } },
  'draw-smooth': { context: { alpha: false }, smooth: true },
  'draw-desync': { context: { alpha: false, desynchronized: true } },
  'draw-readback': { context: { alpha: false, willReadFrequently: true } },
  'draw-transform': { context: { alpha: false }, scale: 'transform' },
  'draw-big': { context: { alpha: false }, scale: 'draw' },
  'draw-bitmap': { bitmap: true },
  'draw-dirty': { context: { alpha: false }, dirty: true },
  'draw-desync-dirty': { context: { alpha: false, desynchronized: true }, dirty: true },
};

const empty = (script) => '<!doctype html><html><head><link rel="icon" href="data:,"></head><body style="background:#000">' +
  (script ? `<script>${script}</script>` : '') + '</body></html>';
const extraPages = {
  '/bench-blank.html': empty(''),
  '/bench-timer.html': empty('(function loop() { setTimeout(loop, 5); })();'),
  '/bench-frames.html': empty('(function loop() { requestAnimationFrame(loop); })();'),
  // What playing cannot do without: the timer loop, and a new 320x240
  // picture scaled 3 times on the screen as often as the game shows one.
  '/bench-draw.html': empty(drawScript()),
  ...Object.fromEntries(Object.entries(DRAW_VARIANTS).map(([name, options]) =>
    [`/bench-${name}.html`, empty(drawScript(options))])),
};

// How each case gets to what it measures.
const CASES = {
  blank: (page, origin) => page.goto(origin + '/bench-blank.html', { waitUntil: 'load' }),
  timer: (page, origin) => page.goto(origin + '/bench-timer.html', { waitUntil: 'load' }),
  frames: (page, origin) => page.goto(origin + '/bench-frames.html', { waitUntil: 'load' }),
  draw: (page, origin) => page.goto(origin + '/bench-draw.html', { waitUntil: 'load' }),
  ...Object.fromEntries(Object.keys(DRAW_VARIANTS).map((name) =>
    [name, (page, origin) => page.goto(origin + `/bench-${name}.html`, { waitUntil: 'load' })])),
  prompt: async (page, origin) => {
    await page.goto(origin + '/', { waitUntil: 'load' });
    await page.waitForFunction(() => window.volamo?.state === 'idle', { timeout: LIMIT, polling: 100 });
    // The service worker's one fetch of the build's files is no idle cost.
    await page.evaluate(() => navigator.serviceWorker?.ready);
  },
  play: async (page, origin, before) => {
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(origin + '/', { waitUntil: 'load' });
    await page.waitForFunction(() => window.volamo?.state === 'idle', { timeout: LIMIT, polling: 100 });
    await page.keyboard.press('x');
    await page.waitForFunction(() => window.volamo.frames > 1, { timeout: LIMIT, polling: 100 });
  },
};

// Play with the page's way of showing its pictures changed by a script run
// before the page's own, each a case of its own:
//   play-desync    the canvas's 2D context made desynchronized (low latency)
//   play-sync      ... made not desynchronized
//   play-readback  ... made with willReadFrequently
//   play-dirty     each picture put only where it differs from the last
//                  (one rectangle around every changed pixel)
//   play-desync-dirty  both
const withContext = (extra) => `{
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    return getContext.call(this, type, type === '2d' ? { ...attributes, ...${JSON.stringify(extra)} } : attributes);
  };
}`;
const PLAY_VARIANTS = {
  'play-desync': withContext({ desynchronized: true }),
  'play-sync': withContext({ desynchronized: false }),
  'play-readback': withContext({ willReadFrequently: true }),
  'play-dirty': `{
    const put = CanvasRenderingContext2D.prototype.putImageData, last = new WeakMap();
    CanvasRenderingContext2D.prototype.putImageData = function (image, x, y) {
      if (arguments.length !== 3) return put.apply(this, arguments);
      const now = new Uint32Array(image.data.buffer), w = image.width, h = image.height;
      let was = last.get(this);
      if (!was || was.length !== now.length) {
        last.set(this, now.slice());
        return put.call(this, image, x, y);
      }
      let top = h, bottom = -1, left = w, right = -1;
      for (let row = 0; row < h; ++row) {
        const at = row * w;
        for (let col = 0; col < w; ++col) {
          if (now[at + col] !== was[at + col]) {
            if (row < top) top = row;
            bottom = row;
            if (col < left) left = col;
            if (col > right) right = col;
          }
        }
      }
      was.set(now);
      if (bottom >= 0) put.call(this, image, x, y, left, top, right - left + 1, bottom - top + 1);
    };
  }`,
};
PLAY_VARIANTS['play-desync-dirty'] = PLAY_VARIANTS['play-desync'] + PLAY_VARIANTS['play-dirty'];
for (const [name, script] of Object.entries(PLAY_VARIANTS)) CASES[name] = (page, origin) => CASES.play(page, origin, script);

// One reading: per cent of a core over `seconds`.
async function measure(browserName, what, origin) {
  const browser = await launchBrowser(build, { name: browserName });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    await CASES[what](page, origin);
    await sleep(SETTLE_MS);
    const pid = browser.process().pid;
    const before = treeCpu(pid), start = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const used = treeCpu(pid), wall = Number(process.hrtime.bigint() - start) / 1e9;
    if (what.startsWith('play') && await page.evaluate(() => window.volamo.state) !== 'playing') {
      throw new Error('the game ended before the reading did');
    }
    if (errors.length) throw new Error(`${what}: ${errors[0]}`);
    const kinds = {};
    for (const [kind, cpu] of Object.entries(used.byKind)) kinds[kind] = (cpu - (before.byKind[kind] || 0)) / wall * 100;
    return { whole: (used.whole - before.whole) / wall * 100, kinds };
  } finally {
    await browser.close();
  }
}

// VOLAMO_BENCH_CASES="blank prompt" reads only those; the draw page's
// and play's variants are read only when named there.
const usual = Object.keys(CASES).filter((what) => !(what in DRAW_VARIANTS) && !(what in PLAY_VARIANTS));
let cases = (process.env.VOLAMO_BENCH_CASES || usual.join(' ')).split(/\s+/).filter(Boolean);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await serveFolder(join(build, 'site'), 0, extraPages);
const origin = 'http://127.0.0.1:' + server.address().port;
const before = process.env.VOLAMO_BENCH_BEFORE && await serveFolder(resolve(process.env.VOLAMO_BENCH_BEFORE), 0);
if (before) {
  const beforeOrigin = 'http://127.0.0.1:' + before.address().port;
  CASES['prompt-before'] = (page) => CASES.prompt(page, beforeOrigin);
  CASES['play-before'] = (page) => CASES.play(page, beforeOrigin);
  if (!process.env.VOLAMO_BENCH_CASES) cases.push('prompt-before', 'play-before');
}
for (const what of cases) if (!CASES[what]) throw new Error(`no case ${what}: ${Object.keys(CASES).join(', ')}`);
try {
  console.log(`per cent of one core, all of the browser's processes, ${seconds} s a reading, median of ${runs} (range)`);
  for (const browserName of browsersArg.split(/\s+/).filter(Boolean)) {
    const results = {};
    // Interleaved, so that a change of the machine's load falls on every case.
    const readings = Object.fromEntries(cases.map((what) => [what, []]));
    for (let run = 0; run < runs; ++run) {
      for (const what of cases) readings[what].push(await measure(browserName, what, origin));
    }
    for (const [what, all] of Object.entries(readings)) {
      const xs = all.map((r) => r.whole);
      results[what] = median(xs);
      // Each kind of process's median, where it used any.
      const kinds = [...new Set(all.flatMap((r) => Object.keys(r.kinds)))]
        .map((kind) => [kind, median(all.map((r) => r.kinds[kind] || 0))]).filter(([, v]) => v > 0)
        .sort((a, b) => b[1] - a[1]).map(([kind, v]) => `${kind} ${v.toFixed(2)}`).join(', ');
      console.log(`${browserName.padEnd(9)} ${what.padEnd(13)} ${results[what].toFixed(2).padStart(6)} %` +
        `   (${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)})   ${kinds}`);
    }
    if (!['blank', 'timer', 'prompt', 'play'].every((what) => what in results)) continue;
    const idle = results.prompt - results.blank, ratio = results.play / results.timer;
    console.log(`${browserName.padEnd(9)} prompt - blank: ${idle.toFixed(2)} points (goal <= 0.5: ${idle <= 0.5 ? 'met' : 'not met'});` +
      ` play / timer: ${ratio.toFixed(2)} (goal <= 2.5: ${ratio <= 2.5 ? 'met' : 'not met'})`);
  }
} finally {
  server.close();
  before?.close();
}
