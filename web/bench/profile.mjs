// Where the page's time goes while it plays: chromium's own CPU profile
// (the DevTools protocol's Profiler) over SECONDS of play with no input:
//   node web/bench/profile.mjs [BUILD] [SECONDS] [TOP]
// after `make web` (BUILD, default build-web; SECONDS default 10; TOP
// default 25). The page's main thread only: the browser's compositing and
// drawing of the canvas are elsewhere (cpu.mjs reads them whole). Prints the
// time by kind (the game's WebAssembly, Emscripten's glue, the page's script,
// the browser's own work, idle) and the TOP functions by self time. The
// names of the game's functions come from a build linked with
// --profiling-funcs (the site's own volamo.wasm has none):
//   emcmake cmake -S . -B build-web/prof -DVOLAMO_TARGET=web \
//     -DVOLAMO_WEB_SDL_PREFIX=$PWD/build-web/prefix \
//     -DVOLAMO_WEB_SITE_DIR=$PWD/build-web/prof/site -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs
//   cmake --build build-web/prof --target site   (and sizes.json and node beside it)
// A benchmark, not a test: its figures depend on the machine and its load.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchChromium } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const [where = join(top, 'build-web'), secondsArg = '10', topArg = '25'] = process.argv.slice(2);
const build = resolve(where);
const LIMIT = 60000;

const server = await serveFolder(join(build, 'site'), 0);
const browser = await launchChromium(build);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.volamo?.state === 'idle', { timeout: LIMIT, polling: 100 });
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.volamo.frames > 1, { timeout: LIMIT, polling: 100 });
  const client = await page.createCDPSession();
  await client.send('Profiler.enable');
  await client.send('Profiler.setSamplingInterval', { interval: 200 });  // microseconds
  const frames0 = await page.evaluate(() => window.volamo.frames);
  await client.send('Profiler.start');
  await sleep(Number(secondsArg) * 1000);
  const { profile } = await client.send('Profiler.stop');
  const frames = await page.evaluate(() => window.volamo.frames) - frames0;

  // Self time of each node from the samples and their intervals.
  const self = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const dt = profile.timeDeltas[i + 1] ?? 0;
    self.set(profile.samples[i], (self.get(profile.samples[i]) || 0) + dt);
  }
  const byName = new Map(), byKind = new Map();
  let whole = 0;
  for (const node of profile.nodes) {
    const us = self.get(node.id) || 0;
    if (!us) continue;
    const { functionName, url } = node.callFrame;
    const kind = url.endsWith('.wasm') || /^wasm-function/.test(functionName) || url.includes('wasm://') ? 'the game (WebAssembly)'
      : url.endsWith('/volamo.js') ? 'Emscripten\'s glue (volamo.js)'
        : url.endsWith('/page.js') ? 'the page (page.js)'
          : functionName === '(idle)' ? 'idle'
            : functionName === '(program)' ? 'the browser\'s own work (program)'
              : functionName === '(garbage collector)' ? 'garbage collection'
                : 'other: ' + (url || functionName);
    byKind.set(kind, (byKind.get(kind) || 0) + us);
    const name = `${functionName || '(anonymous)'} ${url ? url.replace(/^.*\//, '') : ''}`.trim();
    byName.set(name, (byName.get(name) || 0) + us);
    whole += us;
  }
  // Time with each function on the stack (its own and its callees'), once
  // a sample however often it is on the stack.
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parent.set(child, node.id);
  const nodeById = new Map(profile.nodes.map((node) => [node.id, node]));
  const inclusive = new Map();
  for (const [id, us] of self) {
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const { functionName, url } = nodeById.get(at).callFrame;
      const name = `${functionName || '(anonymous)'} ${url ? url.replace(/^.*\//, '') : ''}`.trim();
      if (seen.has(name)) continue;
      seen.add(name);
      inclusive.set(name, (inclusive.get(name) || 0) + us);
    }
  }
  const ms = (us) => (us / 1000).toFixed(0).padStart(6) + ' ms';
  const share = (us) => (us / whole * 100).toFixed(1).padStart(5) + ' %';
  console.log(`main thread over ${(whole / 1e6).toFixed(1)} s of play, ${frames} frames drawn`);
  for (const [kind, us] of [...byKind].sort((a, b) => b[1] - a[1])) console.log(`${ms(us)} ${share(us)}  ${kind}`);
  console.log(`\ntop ${topArg} functions by self time`);
  for (const [name, us] of [...byName].sort((a, b) => b[1] - a[1]).slice(0, Number(topArg))) {
    console.log(`${ms(us)} ${share(us)}  ${name}`);
  }
  console.log(`\ntop ${topArg} functions by time on the stack (busy time only)`);
  for (const [name, us] of [...inclusive].filter(([name]) => !/^\((idle|program|root)\)/.test(name))
    .sort((a, b) => b[1] - a[1]).slice(0, Number(topArg))) {
    console.log(`${ms(us)} ${share(us)}  ${name}`);
  }
} finally {
  await browser.close();
  server.close();
}
