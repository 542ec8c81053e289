// The web page of the game in a headless browser, served on 127.0.0.1:
// pixels against the desktop's golden frames, keys, pads, touch, the end of
// a game and the page around it; every check at device pixel ratios 1 and 3,
// the goldens at every ratio of phones and laptops; phones held both ways;
// the files fetched before the first key; one player or two; each game let
// go at its end. Run by `make web-test` (node --test), in each browser that
// web/browser.mjs offers (launchBrowser); a check a browser cannot make is
// skipped there, saying why.
//
// Nothing here waits a fixed time: every wait is for a condition (a frame
// count, a bat's position read from the picture, the page's state), with a
// generous limit that only a broken page reaches.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import * as browsers from '../browser.mjs';
import { gzipped, serveFolder } from '../serve.mjs';
import { closePage, collectErrors } from './pages.mjs';

// The browser of this run (VOLAMO_BROWSER) and what it can do; a launcher
// that knows only chromium offers chromium.
const launchBrowser = browsers.launchBrowser || ((build, options) => browsers.launchChromium(build, options));
const can = browsers.can || (() => ({ cdp: true, gamepadStub: true }));
const NO_CDP = !can().cdp && 'this browser does not speak the DevTools protocol (raw touch events, heap readings, request holding)';
const NO_PAD_STUB = !can().gamepadStub && 'this browser keeps its own navigator.getGamepads (no scripted pads)';

const here = dirname(fileURLToPath(import.meta.url));
const top = join(here, '..', '..');
const build = process.env.VOLAMO_WEB_BUILD || join(top, 'build-web');
const site = join(build, 'site');

const WIDTH = 320, HEIGHT = 240;
const BAT_START_Y = 110;
const LEFT_BAT_X = 40, RIGHT_BAT_X = 280;
const LIMIT = 60000;  // ms; a condition not met by then is a failure

// --- Fixtures ------------------------------------------------------------------

// An uncompressed 24-bit BMP as packed RGB rows, top row first.
function readBmp(path) {
  const data = readFileSync(path);
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18), height = data.readInt32LE(22);
  const bpp = data.readUInt16LE(28), compression = data.readUInt32LE(30);
  assert.equal(bpp, 24, path + ' is not a 24-bit BMP');
  assert.equal(compression, 0, path + ' is compressed');
  const rows = Math.abs(height), pitch = Math.ceil(width * 3 / 4) * 4;
  const rgb = new Uint8Array(width * rows * 3);
  for (let y = 0; y < rows; ++y) {
    const from = offset + (height > 0 ? rows - 1 - y : y) * pitch;
    for (let x = 0; x < width; ++x) {
      const s = from + x * 3, d = (y * width + x) * 3;
      rgb[d] = data[s + 2]; rgb[d + 1] = data[s + 1]; rgb[d + 2] = data[s];
    }
  }
  return { width, height: rows, rgb };
}

const golden = (name) => readBmp(join(top, 'tests', 'golden', name + '.bmp'));
const batImage = readBmp(join(top, 'assets', 'bat.bmp'));

// Pages of the tests' own, served beside the site: an embedding page.
const extraPages = {
  '/embed.html': '<!doctype html><html><head><link rel="icon" href="data:,"></head>' +
    '<body style="margin:0;background:#345"><p>An article around the game.</p>' +
    '<iframe src="index.html" width="700" height="540" style="border:0"></iframe></body></html>',
};

let server, origin, browser;

before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), 'no ' + site + ' (run `make web`)');
  server = await serveFolder(site, 0, extraPages);
  origin = 'http://127.0.0.1:' + server.address().port;
  browser = await launchBrowser(build, { protocolTimeout: LIMIT * 2 });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Helpers that run inside the page: the picture as RGB, where a bat is.
function pageHelpers(bat) {
  const readRgb = (x, y, w, h) => {
    const canvas = document.getElementById('canvas');
    if (canvas.width !== 320 || canvas.height !== 240) return null;
    const rgba = canvas.getContext('2d').getImageData(x, y, w, h).data;
    const rgb = new Array(w * h * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4) {
      rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2];
    }
    return rgb;
  };
  // The top row of the bat whose left edge is at x, or null when no
  // position shows all of the bat's opaque pixels.
  const batTop = (x) => {
    const column = readRgb(x, 0, bat.width, 240);
    if (!column) return null;
    for (let y = 0; y + bat.height <= 240; ++y) {
      let match = true;
      for (let i = 0; i < bat.width * bat.height && match; ++i) {
        const s = i * 3;
        if (bat.rgb[s] === 0 && bat.rgb[s + 1] === 0 && bat.rgb[s + 2] === 0) continue;
        const d = (y * bat.width + i) * 3;
        match = column[d] === bat.rgb[s] && column[d + 1] === bat.rgb[s + 1] && column[d + 2] === bat.rgb[s + 2];
      }
      if (match) return y;
    }
    return null;
  };
  window.__test = { readRgb, batTop, captured: {} };
}

// A fresh page of the game; `setup` runs in the page before its own scripts.
// `ratio` is the device pixel ratio, unless the viewport gives one.
async function openPage({ path = '/', setup, setupArg, beforeGoto, ratio = 1, viewport = { width: 960, height: 720 } } = {}) {
  viewport = { deviceScaleFactor: ratio, ...viewport };
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(pageHelpers, { width: batImage.width, height: batImage.height, rgb: [...batImage.rgb] });
  if (setup) await page.evaluateOnNewDocument(setup, setupArg);
  if (beforeGoto) await beforeGoto(page);
  await page.goto(origin + path, { waitUntil: 'load' });
  return { page, errors };
}

const frames = (page) => page.evaluate(() => window.volamo.frames);

// Waits until the game has shown `count` more frames.
async function waitFrames(page, count) {
  const start = await frames(page);
  await page.waitForFunction((n) => window.volamo.frames >= n, { timeout: LIMIT, polling: 'raf' }, start + count);
}

const waitState = (page, state) =>
  page.waitForFunction((s) => window.volamo.state === s, { timeout: LIMIT, polling: 50 }, state);

const batTop = (page, x) => page.evaluate((bx) => window.__test.batTop(bx), x);

// Waits until the bat at x stands where `where` (a page-side predicate
// source over y) says, and answers that y.
async function waitBat(page, x, where) {
  const handle = await page.waitForFunction(new Function('x', `{
    const y = window.__test.batTop(x);
    return y !== null && (${where})(y) ? y : false; }`), { timeout: LIMIT, polling: 'raf' }, x);
  return handle.jsonValue();
}

// Holds `key` until the bat at x stands where `where` says, then lets go.
async function holdKey(page, key, x, where) {
  await page.keyboard.down(key);
  await waitBat(page, x, where);
  await page.keyboard.up(key);
}

// Both bats where they are now, once the picture shows each whole.
async function bats(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const look = () => {
      const left = window.__test.batTop(40), right = window.__test.batTop(280);
      if (left !== null && right !== null) resolve({ left, right }); else requestAnimationFrame(look);
    };
    look();
  }));
}

// The canvas's box in CSS pixels once it is `deviceWidth` device pixels wide.
async function waitBox(page, deviceWidth) {
  const handle = await page.waitForFunction((w) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return Math.abs(r.width * devicePixelRatio - w) <= 1 / 32 ? { x: r.x, y: r.y, width: r.width, height: r.height } : false;
  }, { timeout: LIMIT }, deviceWidth);
  return handle.jsonValue();
}

// The picture `factor` device pixels per game pixel, on whole device pixels
// (browsers keep CSS lengths to 1/64 of a pixel), centred in a window of
// `width` x `height` CSS pixels, or at its top when `top`.
function assertBox(box, { factor, ratio, width, height, top = false }, what) {
  const near = (a, b, message) => assert.ok(Math.abs(a - b) <= 1 / 32, `${message}: ${a} against ${b}`);
  near(box.width * ratio, WIDTH * factor, what + ' width');
  near(box.height * ratio, HEIGHT * factor, what + ' height');
  const x = box.x * ratio, y = box.y * ratio;
  near(x, Math.round(x), what + ' on a whole device pixel across');
  near(y, Math.round(y), what + ' on a whole device pixel down');
  const spare = (size, used) => Math.max(0, size * ratio - used);
  if (width * ratio >= WIDTH * factor) assert.ok(Math.abs(x - spare(width, WIDTH * factor) / 2) <= 1, what + ' centred across');
  if (top) near(y, 0, what + ' at the top');
  else if (height * ratio >= HEIGHT * factor) assert.ok(Math.abs(y - spare(height, HEIGHT * factor) / 2) <= 1, what + ' centred down');
}

// Starts the game with a key that the game ignores and waits for its picture.
async function startWithKey(page) {
  await page.keyboard.press('KeyX');
  await waitState(page, 'playing');
  await waitFrames(page, 2);
}

// Pixels of `actual` (RGB array) that differ from the golden image.
function differences(actual, expected) {
  let count = 0;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (actual[i] !== expected.rgb[i] || actual[i + 1] !== expected.rgb[i + 1] || actual[i + 2] !== expected.rgb[i + 2]) ++count;
  }
  return count;
}

// Writes a frame that did not match beside the build, for a look.
function keep(name, rgb) {
  const dir = join(build, 'web-test-out');
  mkdirSync(dir, { recursive: true });
  const pitch = WIDTH * 3;
  const header = Buffer.alloc(54);
  header.write('BM', 0);
  header.writeUInt32LE(54 + pitch * HEIGHT, 2);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(WIDTH, 18);
  header.writeInt32LE(-HEIGHT, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  const body = Buffer.alloc(pitch * HEIGHT);
  for (let i = 0; i < WIDTH * HEIGHT; ++i) {
    body[i * 3] = rgb[i * 3 + 2]; body[i * 3 + 1] = rgb[i * 3 + 1]; body[i * 3 + 2] = rgb[i * 3];
  }
  const file = join(dir, name + '.actual.bmp');
  writeFileSync(file, Buffer.concat([header, body]));
  return file;
}

function assertGolden(actual, name) {
  const expected = golden(name);
  assert.ok(actual, 'no frame captured for ' + name);
  const count = differences(actual, expected);
  if (count) assert.fail(`${count} pixels differ from ${name}.bmp; see ${keep(name, actual)}`);
}

// A stand-in for navigator.getGamepads: `count` standard-layout pads whose
// buttons and axes the test sets through window.__pads.set(index, changes).
// With `hidden`, a pad is listed only from its first change on, and that
// change sends gamepadconnected first, as browsers do on a pad's first press.
function stubGamepads(arg) {
  const { count, hidden = false } = typeof arg === 'number' ? { count: arg } : arg;
  const pads = [];
  const listed = new Set();
  let clock = 1;
  for (let index = 0; index < count; ++index) {
    pads.push({
      id: 'Test pad ' + index + ' (STANDARD GAMEPAD)', index, connected: true, mapping: 'standard',
      timestamp: clock, axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    });
  }
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: () => [...pads.map((pad) => (!hidden || listed.has(pad) ? pad : null)), null, null, null, null].slice(0, 4),
  });
  window.__pads = {
    set(index, { buttons = {}, axes = {} }) {
      const pad = pads[index];
      if (hidden && !listed.has(pad)) {
        listed.add(pad);
        const event = new Event('gamepadconnected');
        Object.defineProperty(event, 'gamepad', { value: pad });
        window.dispatchEvent(event);
      }
      for (const [n, down] of Object.entries(buttons)) {
        pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
      }
      for (const [n, value] of Object.entries(axes)) pad.axes[n] = value;
      pad.timestamp = ++clock;  // the browser stamps each change
    },
  };
}

const setPad = (page, index, changes) => page.evaluate((i, c) => window.__pads.set(i, c), index, changes);

// Every check of the page as it first was, at ratio 1 and at ratio 3 (a
// phone's), where SDL once drew a third of the picture into a 960x720 canvas.
for (const ratio of [1, 3]) describe(`at device pixel ratio ${ratio}`, () => {
  const open = (options = {}) => openPage({ ratio, ...options });

  // --- The picture ------------------------------------------------------------------

  // sdl12-compat shows the new video mode cleared to black before the game's
  // first pass draws (as on the desktop); the first frame is the first drawn.
  test('the first frame equals the desktop golden frame', async () => {
    const session = await open();
    const { page } = session;
    await page.evaluate(() => {
      const t = window.__test;
      t.captured.black = 0;
      window.volamo.onFrame = () => {
        if (t.captured.first) return;
        const rgb = t.readRgb(0, 0, 320, 240);
        if (rgb.every((v) => v === 0)) t.captured.black += 1; else t.captured.first = rgb;
      };
    });
    assert.match(await page.$eval('#text', (e) => e.textContent), /press a key or a pad button to start/);
    await startWithKey(page);
    await page.waitForFunction(() => window.__test.captured.first, { timeout: LIMIT });
    assertGolden(await page.evaluate(() => window.__test.captured.first), 'first_pass');
    assert.ok(await page.evaluate(() => window.__test.captured.black) <= 1, 'one black frame at most before it');
    await closePage(session);
  });

  test('the frame after a point equals the desktop golden frame (glibc serve height)', async () => {
    const session = await open();
    const { page } = session;
    // The frame whose score row reads as the golden frame's (1 0) is the pass
    // that scored: the ball served again from the right at rand() % 240.
    const scoreRows = [...golden('after_point').rgb.slice(0, WIDTH * 26 * 3)];
    await page.evaluate((expected) => {
      window.volamo.onFrame = () => {
        const t = window.__test;
        if (t.captured.point) return;
        const rows = t.readRgb(0, 0, 320, 26);
        if (rows && rows.every((v, i) => v === expected[i])) t.captured.point = t.readRgb(0, 0, 320, 240);
      };
    }, scoreRows);
    await startWithKey(page);
    await page.waitForFunction(() => window.__test.captured.point, { timeout: LIMIT, polling: 100 });
    assertGolden(await page.evaluate(() => window.__test.captured.point), 'after_point');
    await closePage(session);
  });

  test('the picture is scaled by the largest whole number that fits, centred', async () => {
    const session = await open();
    const { page } = session;
    // Device pixels per game pixel, by ratio; the window in CSS pixels.
    const cases = [
      { width: 320, height: 240, factor: { 1: 1, 3: 3 } },
      { width: 1000, height: 700, factor: { 1: 2, 3: 8 } },
      { width: 1300, height: 740, factor: { 1: 3, 3: 9 } },
      { width: 400, height: 1000, factor: { 1: 1, 3: 3 } },
      { width: 300, height: 200, factor: { 1: 1, 3: 2 } },  // too small at 1: never below one
    ];
    for (const c of cases) {
      await page.setViewport({ width: c.width, height: c.height, deviceScaleFactor: ratio });
      const box = await waitBox(page, WIDTH * c.factor[ratio]);
      const what = `${c.width}x${c.height}`;
      assertBox(box, { factor: c.factor[ratio], ratio, width: c.width, height: c.height }, what);
    }
    const style = await page.$eval('#canvas', (e) => getComputedStyle(e).imageRendering);
    assert.equal(style, 'pixelated');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(0, 0, 0)');
    await closePage(session);
  });

  test('the fullscreen button fills the screen with the picture, still whole and sharp', async () => {
    const session = await open({ viewport: { width: 700, height: 500 } });
    const { page } = session;
    await startWithKey(page);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: LIMIT });
    const fit = await page.waitForFunction(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      const factor = Math.floor(Math.min(innerWidth * devicePixelRatio / 320, innerHeight * devicePixelRatio / 240));
      const near = (a, b) => Math.abs(a - b) <= 1 / 32;
      return near(r.width * devicePixelRatio, 320 * factor) && near(r.height * devicePixelRatio, 240 * factor) ? factor : false;
    }, { timeout: LIMIT }).then((h) => h.jsonValue());
    assert.ok(fit >= 1);
    assert.equal(await page.evaluate(() => window.volamo.state), 'playing', 'the game goes on');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: LIMIT });
    // The desktop's keys for it: F11, and Return with Alt, which does not end the game.
    for (const keys of [['F11'], ['Alt', 'Enter']]) {
      for (const want of [true, false]) {
        for (const key of keys) await page.keyboard.down(key);
        for (const key of [...keys].reverse()) await page.keyboard.up(key);
        await page.waitForFunction((w) => (document.fullscreenElement !== null) === w, { timeout: LIMIT }, want);
        await waitFrames(page, 5);
        assert.equal(await page.evaluate(() => window.volamo.state), 'playing', keys.join('+') + ': the game goes on');
      }
    }
    await closePage(session);
  });

  // --- Keys --------------------------------------------------------------------------

  test('held keys move each bat, and letting go stops it', async () => {
    const session = await open();
    const { page } = session;
    await startWithKey(page);
    assert.deepEqual(await bats(page), { left: BAT_START_Y, right: BAT_START_Y });
    const cases = [
      { key: 'KeyS', x: LEFT_BAT_X, other: RIGHT_BAT_X, where: '(y) => y >= 140' },
      { key: 'KeyW', x: LEFT_BAT_X, other: RIGHT_BAT_X, where: '(y) => y <= 100' },
      { key: 'ArrowDown', x: RIGHT_BAT_X, other: LEFT_BAT_X, where: '(y) => y >= 140' },
      { key: 'ArrowUp', x: RIGHT_BAT_X, other: LEFT_BAT_X, where: '(y) => y <= 100' },
    ];
    for (const c of cases) {
      const other = await batTop(page, c.other);
      await page.keyboard.down(c.key);
      await waitBat(page, c.x, c.where);
      await page.keyboard.up(c.key);
      await waitFrames(page, 5);
      const stopped = await waitBat(page, c.x, '(y) => true');
      await waitFrames(page, 30);
      assert.equal(await waitBat(page, c.x, '(y) => true'), stopped, c.key + ' released: the bat stands');
      assert.equal(await waitBat(page, c.other, '(y) => true'), other, c.key + ' moves one bat only');
    }
    await closePage(session);
  });

  test('arrow keys, space and page keys never scroll the page', async () => {
    const session = await open({ viewport: { width: 400, height: 300 } });
    const { page } = session;
    await page.evaluate(() => {
      document.body.style.height = '5000px';  // a page that could scroll
      window.__test.prevented = [];
      window.addEventListener('keydown', (e) => window.__test.prevented.push([e.key, e.defaultPrevented]));
    });
    for (const when of ['before', 'during']) {
      if (when === 'during') await startWithKey(page);
      await page.evaluate(() => { window.__test.prevented = []; });
      for (const key of ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', ' ', 'PageDown', 'End']) {
        await page.keyboard.press(key);
      }
      const seen = await page.evaluate(() => window.__test.prevented);
      assert.equal(seen.length, 7, when);
      for (const [key, prevented] of seen) assert.ok(prevented, `${key} ${when} play is not passed to the page`);
      assert.equal(await page.evaluate(() => window.scrollY), 0, when);
    }
    await closePage(session);
  });

  for (const key of ['Escape', 'Enter']) {
    test(`${key} ends the game, the page says so and a new game can start`, async () => {
      const session = await open();
      const { page } = session;
      await startWithKey(page);
      await page.keyboard.press(key);
      await waitState(page, 'over');
      assert.match(await page.$eval('#text', (e) => e.textContent), /game over/i);
      assert.equal(await page.$eval('#again', (e) => e.hidden), false, 'play again is offered');
      assert.ok(await page.evaluate(() => window.__test.readRgb(0, 0, 320, 240)?.some((v) => v !== 0)),
        'the last picture stays under the message');
      await page.click('#again');
      await waitState(page, 'playing');
      await waitFrames(page, 5);
      assert.equal(await page.evaluate(() => window.volamo.games), 2);
      assert.deepEqual(await bats(page), { left: BAT_START_Y, right: BAT_START_Y }, 'a new game from the start');
      await closePage(session);
    });
  }

  test('the game plays inside an iframe once clicked', async () => {
    const session = await open({ path: '/embed.html' });
    const { page } = session;
    const frame = await (await page.$('iframe')).contentFrame();
    await frame.waitForFunction(() => window.volamo && window.volamo.state === 'idle', { timeout: LIMIT });
    await frame.evaluate(pageHelpers, { width: batImage.width, height: batImage.height, rgb: [...batImage.rgb] });
    await page.click('iframe');
    await frame.waitForFunction(() => window.volamo.state === 'playing', { timeout: LIMIT });
    await page.keyboard.down('KeyS');
    await frame.waitForFunction(() => (window.__test.batTop(40) ?? 0) >= 130, { timeout: LIMIT, polling: 'raf' });
    await page.keyboard.up('KeyS');
    await closePage(session);
  });

  // --- Pads ------------------------------------------------------------------------------


  // Standard layout: 0 A, 9 Start, 12 D-pad up, 13 D-pad down, 16 Guide;
  // axis 1 the left stick's vertical, 3 the right stick's.
  const padCases = [
    { pads: 2, what: 'pad 1 D-pad down: left bat', pad: 0, press: { buttons: { 13: true } }, release: { buttons: { 13: false } },
      x: LEFT_BAT_X, where: '(y) => y >= 140' },
    { pads: 2, what: 'pad 2 D-pad up: right bat', pad: 1, press: { buttons: { 12: true } }, release: { buttons: { 12: false } },
      x: RIGHT_BAT_X, where: '(y) => y <= 80' },
    { pads: 2, what: 'pad 2 left stick down: right bat', pad: 1, press: { axes: { 1: 1 } }, release: { axes: { 1: 0 } },
      x: RIGHT_BAT_X, where: '(y) => y >= 140' },
    { pads: 1, what: 'one pad, left stick up: left bat', pad: 0, press: { axes: { 1: -1 } }, release: { axes: { 1: 0 } },
      x: LEFT_BAT_X, where: '(y) => y <= 80' },
    { pads: 1, what: 'one pad, A: right bat down', pad: 0, press: { buttons: { 0: true } }, release: { buttons: { 0: false } },
      x: RIGHT_BAT_X, where: '(y) => y >= 140' },
  ];

  for (const pads of [1, 2]) {
    test(`${pads} scripted gamepad(s) start the game, move the bats, Guide does nothing, Start ends`, { skip: NO_PAD_STUB }, async () => {
      const session = await open({ setup: stubGamepads, setupArg: pads });
      const { page } = session;
      // A pad button starts the game (the page watches for it before SDL runs).
      await page.waitForFunction(() => window.volamo.state === 'idle', { timeout: LIMIT });
      await setPad(page, 0, { buttons: { 1: true } });
      await waitState(page, 'playing');
      await setPad(page, 0, { buttons: { 1: false } });
      await waitFrames(page, 2);
      for (const c of padCases.filter((p) => p.pads === pads)) {
        await setPad(page, c.pad, c.press);
        await waitBat(page, c.x, c.where);
        await setPad(page, c.pad, c.release);
        await waitFrames(page, 5);
        const stopped = await waitBat(page, c.x, '(y) => true');
        await waitFrames(page, 30);
        assert.equal(await waitBat(page, c.x, '(y) => true'), stopped, c.what + ' released: the bat stands');
      }
      await setPad(page, pads - 1, { buttons: { 16: true } });
      await waitFrames(page, 30);
      await setPad(page, pads - 1, { buttons: { 16: false } });
      await waitFrames(page, 10);
      assert.equal(await page.evaluate(() => window.volamo.state), 'playing', 'Guide does not end the game');
      await setPad(page, pads - 1, { buttons: { 9: true } });
      await waitState(page, 'over');
      // Start still held: no new game begins by itself.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.equal(await page.evaluate(() => window.volamo.state), 'over');
      await closePage(session);
    });
  }

  test('a browser without the Gamepad API plays with keys', async () => {
    const session = await open({
      setup: () => {
        delete Navigator.prototype.getGamepads;
        delete Navigator.prototype.webkitGetGamepads;
      },
    });
    const { page } = session;
    assert.equal(await page.evaluate(() => 'getGamepads' in navigator), false);
    await startWithKey(page);
    await page.keyboard.down('KeyS');
    await waitBat(page, LEFT_BAT_X, '(y) => y >= 130');
    await page.keyboard.up('KeyS');
    await page.keyboard.down('ArrowUp');
    await waitBat(page, RIGHT_BAT_X, '(y) => y <= 90');
    await page.keyboard.up('ArrowUp');
    await closePage(session);
  });

  // --- Touch ---------------------------------------------------------------------------

  test('a finger in each half of the picture moves that side\'s bat; lifting it stops the bat', { skip: NO_CDP }, async () => {
    const session = await open({ viewport: { width: 960, height: 720, hasTouch: true, isMobile: true } });
    const { page } = session;
    const client = await page.createCDPSession();
    const box = await page.$eval('#canvas', (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    const at = (fx, fy, id) => ({ x: box.x + box.w * fx, y: box.y + box.h * fy, id });
    const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    // A tap starts the game.
    await touch('touchStart', [at(0.5, 0.5, 9)]);
    await touch('touchEnd', []);
    await waitState(page, 'playing');
    await waitFrames(page, 2);
    // Left finger low, right finger high, both held at once.
    await touch('touchStart', [at(0.2, 0.8, 1)]);
    await touch('touchStart', [at(0.2, 0.8, 1), at(0.8, 0.2, 2)]);
    await waitBat(page, LEFT_BAT_X, '(y) => y >= 140');
    await waitBat(page, RIGHT_BAT_X, '(y) => y <= 80');
    // The left finger slides to the upper half: the left bat turns round.
    const low = await batTop(page, LEFT_BAT_X);
    await touch('touchMove', [at(0.2, 0.3, 1), at(0.8, 0.2, 2)]);
    await waitBat(page, LEFT_BAT_X, `(y) => y <= ${low} - 20`);
    await touch('touchEnd', []);
    await waitFrames(page, 5);
    const stopped = await bats(page);
    await waitFrames(page, 30);
    assert.deepEqual(await bats(page), stopped, 'lifted fingers: both bats stand');
    // The page's buttons still take taps.
    const button = await page.$eval('#fullscreen', (e) => { const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
    await page.touchscreen.tap(button.x, button.y);
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: LIMIT });
    await closePage(session);
  });
});

// --- Every pixel ratio ------------------------------------------------------------

// A PNG as the browser's screenshots are: 8 bits, RGB or RGBA, not
// interlaced. Answers its size, channels and rows of pixels, top first.
function readPng(data) {
  const buffer = Buffer.from(data);
  let at = 8, width = 0, height = 0, channels = 0;
  const chunks = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at), kind = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'an 8-bit PNG');
      assert.equal(body[12], 0, 'not interlaced');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, 'RGB or RGBA');
    } else if (kind === 'IDAT') {
      chunks.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks)), stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], from = y * (stride + 1) + 1, row = y * stride;
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[row + i - channels] : 0;
      const b = y > 0 ? pixels[row - stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[row - stride + i - channels] : 0;
      let v = raw[from + i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[row + i] = v & 255;
    }
  }
  return { width, height, channels, pixels };
}

// Records, from the page, the first frame drawn, the frame that scored the
// first point (its score row as the golden's) and any frame whose canvas was
// not 320x240.
async function captureGoldenFrames(page) {
  const scoreRows = [...golden('after_point').rgb.slice(0, WIDTH * 26 * 3)];
  await page.evaluate((expected) => {
    const t = window.__test;
    t.captured.sizes = [];
    window.volamo.onFrame = (context) => {
      const c = context.canvas;
      if (c.width !== 320 || c.height !== 240) t.captured.sizes.push(c.width + 'x' + c.height);
      if (!t.captured.first) {
        const rgb = t.readRgb(0, 0, 320, 240);
        if (rgb && rgb.some((v) => v !== 0)) t.captured.first = rgb;
      }
      if (!t.captured.point) {
        const rows = t.readRgb(0, 0, 320, 26);
        if (rows && rows.every((v, i) => v === expected[i])) t.captured.point = t.readRgb(0, 0, 320, 240);
      }
    };
  }, scoreRows);
}

// Every device pixel of the picture on screen shows the canvas pixel it
// stands for: each game pixel a square of whole device pixels, none blended.
// Answers false, checking nothing, where the browser's own layout cannot
// put the box on whole device pixels: an emulated ratio lays CSS pixels out
// in 64ths, so at 2.625 a 1920-pixel picture is 1919.98 pixels wide there.
// (A phone's real ratio lays out in device pixels.)
async function assertSharpOnScreen(page, what) {
  // The picture alone, undimmed, with nothing over it.
  await page.evaluate(() => {
    document.getElementById('canvas').classList.remove('dim');
    for (const id of ['message', 'zones', 'fullscreen', 'end']) document.getElementById(id).hidden = true;
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
  const { box, ratio, picture } = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { box: { x: r.x, y: r.y, width: r.width }, ratio: devicePixelRatio, picture: window.__test.readRgb(0, 0, 320, 240) };
  });
  const whole = (v) => Math.abs(v * ratio - Math.round(v * ratio)) < 1e-6;
  if (![box.x, box.y, box.width].every(whole)) return false;
  const shot = readPng(await page.screenshot({ type: 'png' }));
  const factor = Math.round(box.width * ratio / WIDTH);
  const left = Math.round(box.x * ratio), top = Math.round(box.y * ratio);
  let wrong = 0, first = null;
  for (let dy = 0; dy < HEIGHT * factor; ++dy) {
    for (let dx = 0; dx < WIDTH * factor; ++dx) {
      const s = ((top + dy) * shot.width + left + dx) * shot.channels;
      const p = (Math.floor(dy / factor) * WIDTH + Math.floor(dx / factor)) * 3;
      if (shot.pixels[s] !== picture[p] || shot.pixels[s + 1] !== picture[p + 1] || shot.pixels[s + 2] !== picture[p + 2]) {
        if (!wrong++) first = `device pixel ${dx},${dy}`;
      }
    }
  }
  assert.equal(wrong, 0, `${what}: ${wrong} device pixels of the picture are not their game pixel (first: ${first})`);
  return true;
}

// Ratios 1 and 3 have the goldens in the suites above; these are the rest
// of the phones' and laptops' (and browser zooms').
describe('the picture at every device pixel ratio', () => {
  for (const ratio of [1.25, 1.5, 2, 2.625]) {
    test(`at ${ratio}: the canvas stays 320x240, the golden frames, every game pixel whole on screen`, async (t) => {
      const session = await openPage({ ratio, viewport: { width: 800, height: 600 } });
      const { page } = session;
      await captureGoldenFrames(page);
      await startWithKey(page);
      // A frame of another size fails at once.
      await page.waitForFunction(() => (window.__test.captured.first && window.__test.captured.point) ||
        window.__test.captured.sizes.length, { timeout: LIMIT, polling: 100 });
      const captured = await page.evaluate(() => window.__test.captured);
      assert.deepEqual(captured.sizes.slice(0, 3), [], 'every frame drawn into a 320x240 canvas');
      assertGolden(captured.first, 'first_pass');
      assertGolden(captured.point, 'after_point');
      const factor = Math.floor(Math.min(800 * ratio / WIDTH, 600 * ratio / HEIGHT));
      assertBox(await waitBox(page, WIDTH * factor), { factor, ratio, width: 800, height: 600 }, `${ratio}`);
      await page.keyboard.press('Escape');
      await waitState(page, 'over');
      if (!await assertSharpOnScreen(page, `ratio ${ratio}`)) {
        t.diagnostic(`the emulated ratio ${ratio} lays the box out off whole device pixels: not compared on screen`);
      }
      await closePage(session);
    });
  }

  test('a change of ratio mid-game (a zoom, another screen) scales the picture again; the game goes on', async () => {
    const session = await openPage({ ratio: 1, viewport: { width: 800, height: 600 } });
    const { page } = session;
    await captureGoldenFrames(page);
    await startWithKey(page);
    // The ratio changes, the window keeping its size in CSS pixels, then the
    // window is resized by a pixel: chromium tells an emulated ratio by no
    // event of its own, the resize after it is what the page hears.
    for (const { ratio, factor } of [{ ratio: 2, factor: 5 }, { ratio: 1.25, factor: 3 }, { ratio: 1, factor: 2 }]) {
      await page.setViewport({ width: 800, height: 600, deviceScaleFactor: ratio });
      await page.setViewport({ width: 800, height: 601, deviceScaleFactor: ratio });
      assertBox(await waitBox(page, WIDTH * factor), { factor, ratio, width: 800, height: 601 }, `to ${ratio}`);
      await waitFrames(page, 5);
      assert.equal(await page.evaluate(() => window.volamo.state), 'playing', `to ${ratio}: the game goes on`);
    }
    await page.waitForFunction(() => window.__test.captured.point || window.__test.captured.sizes.length,
      { timeout: LIMIT, polling: 100 });
    const captured = await page.evaluate(() => window.__test.captured);
    assert.deepEqual(captured.sizes.slice(0, 3), [], 'every frame drawn into a 320x240 canvas');
    assertGolden(captured.point, 'after_point');
    await closePage(session);
  });
});

test('the fullscreen button is hidden where the browser has no fullscreen for elements', async () => {
  const session = await openPage({
    setup: () => {
      for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) {
        Object.defineProperty(Document.prototype, name, { configurable: true, get: () => false });
      }
    },
  });
  const { page } = session;
  await waitState(page, 'idle');
  assert.equal(await page.$eval('#fullscreen', (e) => e.hidden && getComputedStyle(e).display), 'none');
  await closePage(session);
});

// --- An idle page ----------------------------------------------------------------------

// Before the page's scripts: a count of requestAnimationFrame calls.
function countFrameCallbacks() {
  const request = window.requestAnimationFrame;
  window.__frameCalls = 0;
  window.requestAnimationFrame = function (callback) {
    window.__frameCalls += 1;
    return request.call(this, callback);
  };
}
// The frame callbacks asked for over the next 2 s of the page's clock (the
// interval measured, not a wait for something to happen).
const frameCallsOver2s = (page) => page.evaluate(() => new Promise((resolve) => {
  const before = window.__frameCalls;
  setTimeout(() => resolve(window.__frameCalls - before), 2000);
}));
// The canvas's box in CSS pixels once it is `deviceWidth` device pixels
// wide, looked for on a timer: a frame callback would be counted.
async function waitBoxByTimer(page, deviceWidth) {
  const handle = await page.waitForFunction((w) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return Math.abs(r.width * devicePixelRatio - w) <= 1 / 32 ? { x: r.x, y: r.y, width: r.width, height: r.height } : false;
  }, { timeout: LIMIT, polling: 50 }, deviceWidth);
  return handle.jsonValue();
}

describe('an idle page runs no frame loop', () => {
  test('on the prompt and after a game, with no pad connected, no frame callback is asked for', async () => {
    const session = await openPage({ setup: countFrameCallbacks });
    const { page } = session;
    await waitState(page, 'idle');
    assert.equal(await frameCallsOver2s(page), 0, 'frame callbacks over 2 s on the prompt');
    await startWithKey(page);
    await page.keyboard.press('Escape');
    await waitState(page, 'over');
    assert.equal(await frameCallsOver2s(page), 0, 'frame callbacks over 2 s after a game');
    // Still awake to a key.
    await startWithKey(page);
    await closePage(session);
  });

  test('a pad the browser lists at its first press (gamepadconnected) starts the game', { skip: NO_PAD_STUB }, async () => {
    const session = await openPage({ setup: stubGamepads, setupArg: { count: 1, hidden: true } });
    const { page } = session;
    await waitState(page, 'idle');
    await setPad(page, 0, { buttons: { 0: true } });
    await waitState(page, 'playing');
    assert.equal(await page.evaluate(() => window.volamo.input), 'pads');
    await setPad(page, 0, { buttons: { 0: false } });
    await closePage(session);
  });

  test('a change of ratio (the protocol\'s device metrics), then a resize: laid out again, no frame callback',
    { skip: !can().cdp && 'this browser does not speak the DevTools protocol (Emulation.setDeviceMetricsOverride)' },
    async () => {
      const session = await openPage({ setup: countFrameCallbacks, viewport: { width: 800, height: 600 } });
      const { page } = session;
      await waitState(page, 'idle');
      const before = await page.evaluate(() => window.__frameCalls);
      const client = await page.createCDPSession();
      // The ratio first, the window's size in CSS pixels kept: chromium
      // tells the page of an emulated ratio by no event (neither the media
      // query on the ratio nor a resize), so the resize after it is what the
      // page hears; it lays out at the new ratio and size.
      await client.send('Emulation.setDeviceMetricsOverride', { width: 800, height: 600, deviceScaleFactor: 2, mobile: false });
      await client.send('Emulation.setDeviceMetricsOverride', { width: 1100, height: 850, deviceScaleFactor: 2, mobile: false });
      assertBox(await waitBoxByTimer(page, WIDTH * 6), { factor: 6, ratio: 2, width: 1100, height: 850 }, 'ratio 2, resized');
      // And back, in one step.
      await client.send('Emulation.setDeviceMetricsOverride', { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });
      assertBox(await waitBoxByTimer(page, WIDTH * 2), { factor: 2, ratio: 1, width: 800, height: 600 }, 'ratio 1, resized');
      assert.equal(await page.evaluate(() => window.__frameCalls), before, 'no frame callback');
      await client.detach();
      await closePage(session);
    });
});

// --- Ready before the first key ------------------------------------------------------

const siteSize = (name) => readFileSync(join(site, name)).length;

describe('the game\'s files are fetched and compiled while the prompt shows', () => {
  test('once ready, the prompt shows the court dimmed and its words; nothing runs until a key', async () => {
    const session = await openPage();
    const { page } = session;
    await waitState(page, 'idle');
    await page.evaluate(() => window.volamo.ready);
    const seen = await page.evaluate(() => ({
      games: window.volamo.games, frames: window.volamo.frames,
      loaded: window.volamo.loaded, total: window.volamo.total,
      dim: document.getElementById('canvas').classList.contains('dim'),
      court: window.__test.readRgb(0, 0, 320, 240),
      title: document.getElementById('title').textContent,
      controls: document.getElementById('controls').textContent,
      text: document.getElementById('text').textContent,
      choice: [...document.querySelectorAll('#choice button')].map((b) => [b.textContent, b.getAttribute('aria-pressed')]),
      loading: document.getElementById('loading').hidden,
    }));
    assert.equal(seen.games, 0, 'no game yet');
    assert.equal(seen.frames, 0, 'no frame drawn by a game');
    const total = siteSize('volamo.wasm') + siteSize('volamo.data');
    assert.deepEqual([seen.loaded, seen.total], [total, total], 'every byte counted, of the files\' own sizes');
    assert.ok(seen.dim, 'the court dimmed');
    assert.equal(differences(seen.court, readBmp(join(top, 'assets', 'board.bmp'))), 0, 'the court is the board');
    assert.equal(seen.title, 'Volamo');
    assert.match(seen.controls, /W and S/);
    assert.match(seen.controls, /\u2191 and \u2193/);
    assert.equal(seen.text, 'press a key or a pad button to start');
    assert.deepEqual(seen.choice, [['1 player', 'false'], ['2 players', 'true']]);
    assert.ok(seen.loading, 'the progress bar is gone');
    await startWithKey(page);
    assert.equal(await page.evaluate(() => window.volamo.games), 1);
    await closePage(session);
  });

  test('a byte count while the files come, a key pressed meanwhile starts the game once they are here; compiled once',
    { skip: NO_CDP }, async () => {
      let wasmRequests = 0, dataRequests = 0, letGo;
      const wasmHeld = new Promise((resolve) => { letGo = resolve; });
      const session = await openPage({
        beforeGoto: async (page) => {
          // From the network, not from the offline cache of an earlier visit.
          await page.setBypassServiceWorker(true);
          await page.setRequestInterception(true);
          page.on('request', (request) => {
            if (request.url().endsWith('/volamo.wasm')) {
              ++wasmRequests;
              wasmHeld.then(() => request.continue());
            } else {
              if (request.url().endsWith('/volamo.data')) ++dataRequests;
              request.continue();
            }
          });
        },
      });
      const { page } = session;
      const data = siteSize('volamo.data'), total = data + siteSize('volamo.wasm');
      // volamo.data is here, volamo.wasm is held back by the test.
      await page.waitForFunction((d, t) => window.volamo.loaded >= d && window.volamo.total === t,
        { timeout: LIMIT }, data, total);
      const bar = await page.evaluate(() => ({
        state: window.volamo.state, loaded: window.volamo.loaded,
        value: document.getElementById('progress').value, max: document.getElementById('progress').max,
        shown: !document.getElementById('loading').hidden, words: document.getElementById('bytes').textContent,
      }));
      assert.equal(bar.state, 'loading');
      assert.ok(bar.loaded < total, 'not all of it yet');
      assert.deepEqual([bar.value, bar.max], [bar.loaded, total], 'the bar in bytes');
      assert.ok(bar.shown, 'the bar shows');
      assert.match(bar.words, new RegExp(`of ${Math.round(total / 1024).toLocaleString('en')} KiB`));
      await page.keyboard.press('KeyX');
      assert.equal(await page.evaluate(() => window.volamo.state), 'loading', 'no game before its files');
      assert.match(await page.$eval('#text', (e) => e.textContent), /as soon as/);
      letGo();
      await waitState(page, 'playing');
      await waitFrames(page, 2);
      await page.keyboard.press('Escape');
      await waitState(page, 'over');
      await startWithKey(page);
      assert.equal(await page.evaluate(() => window.volamo.games), 2);
      assert.deepEqual([wasmRequests, dataRequests], [1, 1], 'each file fetched once for both games');
      await closePage(session);
    });
});

// --- Keys on the prompt -------------------------------------------------------------

test('Escape on the start prompt and on the game-over screen starts nothing; another key starts', async () => {
  const session = await openPage();
  const { page } = session;
  await waitState(page, 'idle');
  // The state when a key comes up: a key that starts a game has done so by then.
  await page.evaluate(() => {
    window.__test.upStates = [];
    window.addEventListener('keyup', (e) => window.__test.upStates.push([e.key, window.volamo.state]));
  });
  const pressed = async (key) => {
    const count = await page.evaluate(() => window.__test.upStates.length);
    await page.keyboard.press(key);
    const handle = await page.waitForFunction((n) => window.__test.upStates[n], { timeout: LIMIT }, count);
    return (await handle.jsonValue())[1];
  };
  assert.equal(await pressed('Escape'), 'idle', 'Escape on the prompt');
  assert.equal(await page.evaluate(() => window.volamo.games), 0);
  await startWithKey(page);
  await page.keyboard.press('Escape');
  await waitState(page, 'over');
  assert.equal(await pressed('Escape'), 'over', 'Escape on the game-over screen');
  assert.notEqual(await pressed('Enter'), 'over', 'Return plays again');
  await waitState(page, 'playing');
  assert.equal(await page.evaluate(() => window.volamo.games), 2);
  await closePage(session);
});

// --- One player or two ----------------------------------------------------------------

// In the page, before its scripts: each game's environment as the page gave
// it, recorded when the game's runtime is up.
function recordGameEnvironments() {
  window.__envs = [];
  let factory;
  Object.defineProperty(window, 'createVolamo', {
    configurable: true,
    get: () => factory,
    set: (made) => {
      factory = (module) => {
        const up = module.onRuntimeInitialized;
        module.onRuntimeInitialized = () => {
          window.__envs.push({ computer: module.ENV.VOLAMO_COMPUTER ?? null });
          if (up) up();
        };
        return made(module);
      };
    },
  });
}

// Whether this build's game has a computer player to ask for.
const computerBuilt = () => readFileSync(join(site, 'volamo.wasm')).includes('VOLAMO_COMPUTER');

async function tapOn(page, selector) {
  const at = await page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
  await page.touchscreen.tap(at.x, at.y);
}

const phone = { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

describe('one player against the computer, or two', () => {
  const ways = [
    { how: 'key 1', pick: (page) => page.keyboard.press('Digit1') },
    { how: 'a click on "1 player"', pick: (page) => page.click('#one') },
    { how: 'a tap on "1 player"', viewport: phone, skip: NO_CDP, pick: (page) => tapOn(page, '#one') },
  ];
  for (const way of ways) {
    test(`${way.how}: the computer plays the right bat, the person's keys the left`, { skip: way.skip }, async (t) => {
      const session = await openPage({ setup: recordGameEnvironments, viewport: way.viewport });
      const { page } = session;
      await waitState(page, 'idle');
      await way.pick(page);
      await waitState(page, 'playing');
      await waitFrames(page, 2);
      assert.equal(await page.evaluate(() => window.volamo.players), 1);
      assert.deepEqual(await page.evaluate(() => window.__envs), [{ computer: 'right' }]);
      if (computerBuilt()) {
        await waitBat(page, RIGHT_BAT_X, `(y) => y !== ${BAT_START_Y}`);
        // Either key set moves the one person's bat.
        await holdKey(page, 'KeyS', LEFT_BAT_X, '(y) => y >= 140');
        await holdKey(page, 'ArrowUp', LEFT_BAT_X, '(y) => y <= 100');
      } else {
        t.diagnostic('this build has no computer player: only the choice and its environment are checked');
      }
      await closePage(session);
    });
  }

  test('key 2: today\'s game of two; nobody moves the right bat but its player', async () => {
    const session = await openPage({ setup: recordGameEnvironments });
    const { page } = session;
    await waitState(page, 'idle');
    await page.keyboard.press('Digit1');
    await waitState(page, 'playing');
    await page.keyboard.press('Escape');
    await waitState(page, 'over');
    await page.keyboard.press('Digit2');
    await waitState(page, 'playing');
    assert.equal(await page.evaluate(() => window.volamo.players), 2);
    assert.deepEqual(await page.evaluate(() => window.__envs), [{ computer: 'right' }, { computer: null }]);
    await holdKey(page, 'KeyS', LEFT_BAT_X, '(y) => y >= 160');
    assert.equal(await batTop(page, RIGHT_BAT_X), BAT_START_Y, 'the right bat waits for its player');
    await holdKey(page, 'ArrowDown', RIGHT_BAT_X, '(y) => y >= 140');
    await closePage(session);
  });

  test('the choice is kept for "play again", by key and by the button', async () => {
    const session = await openPage({ setup: recordGameEnvironments });
    const { page } = session;
    await waitState(page, 'idle');
    await page.keyboard.press('Digit1');
    for (const again of [(p) => p.keyboard.press('KeyX'), (p) => p.click('#again')]) {
      await waitState(page, 'playing');
      await page.keyboard.press('Escape');
      await waitState(page, 'over');
      assert.equal(await page.$eval('#one', (e) => e.getAttribute('aria-pressed')), 'true', 'the prompt shows the choice');
      await again(page);
    }
    await waitState(page, 'playing');
    assert.deepEqual(await page.evaluate(() => window.__envs), [{ computer: 'right' }, { computer: 'right' }, { computer: 'right' }]);
    await closePage(session);
  });

  test('a pad: the D-pad picks, A starts', { skip: NO_PAD_STUB }, async () => {
    const session = await openPage({ setup: stubGamepads, setupArg: 1 });
    const { page } = session;
    await waitState(page, 'idle');
    const press = async (button) => {
      await setPad(page, 0, { buttons: { [button]: true } });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await setPad(page, 0, { buttons: { [button]: false } });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    };
    for (const [button, players] of [[12, 1], [13, 2], [14, 1]]) {
      await press(button);
      assert.equal(await page.evaluate(() => window.volamo.players), players, `D-pad button ${button}`);
      assert.equal(await page.evaluate(() => window.volamo.state), 'idle', 'the D-pad starts nothing');
    }
    await setPad(page, 0, { buttons: { 0: true } });
    await waitState(page, 'playing');
    await setPad(page, 0, { buttons: { 0: false } });
    assert.equal(await page.evaluate(() => window.volamo.players), 1);
    await closePage(session);
  });
});

// --- Phones --------------------------------------------------------------------------

// A finger held down at (x, y), through the DevTools protocol.
const touchAt = (client, type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
// The row of the court at a bat's centre as the picture shows it.
const batCentre = (page, x) => waitBat(page, x, '(y) => true').then((y) => y + batImage.height / 2);

describe('phones, held upright and across', { skip: NO_CDP }, () => {
  const phones = [
    { how: 'upright', width: 390, height: 844, factor: 3, top: true },
    { how: 'across', width: 844, height: 390, factor: 4, top: false },
  ];
  for (const p of phones) {
    test(`${p.how}: the picture fills its box; the prompt says tap; a finger on either side, on the picture or beside it, takes that bat to its row and holds it there; the end button ends the game`, async () => {
      const session = await openPage({ viewport: { width: p.width, height: p.height, deviceScaleFactor: 3, hasTouch: true, isMobile: true } });
      const { page } = session;
      const client = await page.createCDPSession();
      await waitState(page, 'idle');
      const box = await waitBox(page, WIDTH * p.factor);
      assertBox(box, { factor: p.factor, ratio: 3, width: p.width, height: p.height, top: p.top }, p.how);
      const words = await page.evaluate(() => ({
        text: document.getElementById('text').textContent,
        controls: document.getElementById('controls').textContent,
        zones: document.getElementById('zones').hidden,
        sides: [...document.querySelectorAll('#zones > div')].filter((z) => !z.hidden).map((z) => z.textContent),
        choice: [...document.querySelectorAll('#choice button')].map((b) => b.textContent),
      }));
      assert.equal(words.text, 'tap to start');
      assert.match(words.controls, /finger/);
      assert.equal(words.zones, false, 'before the first game, the zones show');
      assert.deepEqual(words.sides.map((s) => /left/.test(s) ? 'left' : /right/.test(s) ? 'right' : s), ['left', 'right']);
      assert.deepEqual(words.choice, ['1 player', '2 players']);
      // A tap on the black starts the game.
      await touchAt(client, 'touchStart', [{ x: 2, y: p.height - 2, id: 1 }]);
      await touchAt(client, 'touchEnd', []);
      await waitState(page, 'playing');
      await waitFrames(page, 2);
      assert.equal(await page.$eval('#zones', (e) => e.hidden), true, 'the zones go once the game starts');
      for (const id of ['#end', '#fullscreen']) {
        const size = await page.$eval(id, (e) => { const r = e.getBoundingClientRect(); return [r.width, r.height]; });
        assert.ok(size[0] >= 44 && size[1] >= 44, `${id} is ${size.join('x')} CSS pixels`);
      }
      // Where a finger goes for a row: on the picture, its own row; beside
      // it, the same height; upright, the space below stands for the court.
      const below = box.y + box.height;
      const spots = [
        { side: 'left', where: 'on the picture', x: box.x + box.width * 0.25, row: 60 },
        { side: 'right', where: 'on the picture', x: box.x + box.width * 0.75, row: 180 },
        p.top
          ? { side: 'left', where: 'below the picture', x: p.width * 0.1, row: 170, below: true }
          : { side: 'left', where: 'on the black beside it', x: box.x / 2, row: 170 },
        p.top
          ? { side: 'right', where: 'below the picture', x: p.width * 0.9, row: 50, below: true }
          : { side: 'right', where: 'on the black beside it', x: box.x + box.width + box.x / 2, row: 50 },
      ];
      for (const s of spots) {
        const y = s.below ? below + (s.row + 0.5) / HEIGHT * (p.height - below) : box.y + (s.row + 0.5) / HEIGHT * box.height;
        const batX = s.side === 'left' ? LEFT_BAT_X : RIGHT_BAT_X;
        const what = `${s.side} finger ${s.where}, row ${s.row}`;
        await touchAt(client, 'touchStart', [{ x: s.x, y, id: 2 }]);
        await waitBat(page, batX, `(y) => Math.abs(y + ${batImage.height / 2} - ${s.row}) <= 3`);
        await waitFrames(page, 30);
        const held = await batCentre(page, batX);
        assert.ok(Math.abs(held - s.row) <= 3, `${what}: held at ${held}`);
        await touchAt(client, 'touchEnd', []);
        await waitFrames(page, 5);
        const lifted = await batCentre(page, batX);
        await waitFrames(page, 30);
        assert.equal(await batCentre(page, batX), lifted, `${what}: lifted, the bat stands`);
      }
      // Two fingers on one side: the latest decides.
      await touchAt(client, 'touchStart', [{ x: box.x + box.width * 0.2, y: box.y + box.height * 0.2, id: 3 }]);
      await touchAt(client, 'touchStart', [{ x: box.x + box.width * 0.2, y: box.y + box.height * 0.2, id: 3 },
        { x: box.x + box.width * 0.3, y: box.y + box.height * 0.8, id: 4 }]);
      await waitBat(page, LEFT_BAT_X, `(y) => Math.abs(y + ${batImage.height / 2} - 192) <= 3`);
      await touchAt(client, 'touchEnd', []);
      // The end button does what Start does.
      await tapOn(page, '#end');
      await waitState(page, 'over');
      assert.equal(await page.$eval('#text', (e) => e.textContent), 'Game over. Tap to play again.');
      await touchAt(client, 'touchStart', [{ x: 2, y: p.height - 2, id: 5 }]);
      await touchAt(client, 'touchEnd', []);
      await waitState(page, 'playing');
      assert.equal(await page.evaluate(() => window.volamo.games), 2);
      assert.equal(await page.$eval('#zones', (e) => e.hidden), true, 'the zones only before the first game');
      await closePage(session);
    });
  }

  test('one player: the whole screen is the player\'s, for the left bat', async () => {
    const session = await openPage({ viewport: phone });
    const { page } = session;
    const client = await page.createCDPSession();
    await waitState(page, 'idle');
    await tapOn(page, '#one');
    await waitState(page, 'playing');
    await waitFrames(page, 2);
    const box = await page.$eval('#canvas', (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    await touchAt(client, 'touchStart', [{ x: phone.width - 10, y: box.y + 200.5 / HEIGHT * box.h, id: 1 }]);
    await waitBat(page, LEFT_BAT_X, `(y) => Math.abs(y + ${batImage.height / 2} - 200) <= 3`);
    await touchAt(client, 'touchEnd', []);
    await closePage(session);
  });
});

// --- Each game let go ---------------------------------------------------------------

// In the page, before its scripts: the listeners on window and document
// now, whoever added them.
function countListeners() {
  const live = new Set();
  const key = (target, type, listener, options) =>
    [target === window ? 'window' : 'document', type, typeof options === 'boolean' ? options : !!options?.capture];
  const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  const entries = new Map();
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if ((this === window || this === document) && listener) {
      const k = key(this, type, listener, options).join(' ');
      let set = entries.get(k);
      if (!set) entries.set(k, set = new Set());
      set.add(listener);
    }
    return add.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    if (this === window || this === document) entries.get(key(this, type, listener, options).join(' '))?.delete(listener);
    return remove.call(this, type, listener, options);
  };
  window.__listeners = () => {
    const out = {};
    for (const [k, set] of entries) if (set.size) out[k] = set.size;
    return out;
  };
  live.clear();
}

test('thirty games in one page (Space, then Escape) leave no listener behind and the JS heap as it was', async (t) => {
  const session = await openPage({ setup: countListeners });
  const { page } = session;
  await waitState(page, 'idle');
  const client = can().cdp ? await page.createCDPSession() : null;
  const heap = async () => {
    await client.send('HeapProfiler.collectGarbage');
    return (await client.send('Runtime.getHeapUsage')).usedSize;
  };
  const listenersBefore = await page.evaluate(() => window.__listeners());
  const heapBefore = client && await heap();
  for (let game = 1; game <= 30; ++game) {
    if (game === 30) {
      await page.evaluate(() => {
        const t = window.__test;
        window.volamo.onFrame = () => {
          const rgb = !t.captured.first && t.readRgb(0, 0, 320, 240);
          if (rgb && rgb.some((v) => v !== 0)) t.captured.first = rgb;
        };
      });
    }
    await page.keyboard.press(' ');
    await waitState(page, 'playing');
    await waitFrames(page, 2);
    await page.keyboard.press('Escape');
    await waitState(page, 'over');
  }
  assert.equal(await page.evaluate(() => window.volamo.games), 30);
  assert.deepEqual(await page.evaluate(() => window.__listeners()), listenersBefore, 'the listeners on window and document');
  // The captured frame is an array of the test's own: gone before the heap is read.
  const first = await page.evaluate(() => window.__test.captured.first);
  await page.evaluate(() => { delete window.__test.captured.first; window.volamo.onFrame = null; });
  assertGolden(first, 'first_pass');
  if (client) {
    const grown = await heap() - heapBefore;
    assert.ok(grown <= 1024 * 1024, `the JS heap grew by ${(grown / 1048576).toFixed(2)} MiB`);
  } else {
    t.diagnostic('the JS heap is read through the DevTools protocol, which this browser does not speak');
  }
  await closePage(session);
});

// --- Size ------------------------------------------------------------------------------

test('the files to play are at most 300 KiB, the whole site 512 KiB, as a server sends them gzip-compressed', () => {
  let total = 0;
  const sizes = {};
  for (const name of readdirSync(site)) {
    sizes[name] = gzipped(readFileSync(join(site, name))).length;
    total += sizes[name];
  }
  // What every visit fetches to play (the icons, the manifest and the
  // worker's script come with installing and offline play): 300 KiB at most.
  let play = 0;
  for (const name of ['index.html', 'page.js', 'volamo.js', 'volamo.wasm', 'volamo.data']) {
    assert.ok(sizes[name], name + ' is served');
    play += sizes[name];
  }
  assert.ok(play <= 300 * 1024, `${play} bytes compressed to play: ${JSON.stringify(sizes)}`);
  assert.ok(total <= 512 * 1024, `${total} bytes compressed: ${JSON.stringify(sizes)}`);
});
