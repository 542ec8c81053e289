// The web page of the game in headless chromium, served on 127.0.0.1:
// pixels against the desktop's golden frames, keys, pads, touch, the end of
// a game and the page around it. Run by `make web-test` (node --test).
//
// Nothing here waits a fixed time: every wait is for a condition (a frame
// count, a bat's position read from the picture, the page's state), with a
// generous limit that only a broken page reaches.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { can, launchBrowser } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';
import { closePage, collectErrors } from './pages.mjs';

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
async function openPage({ path = '/', setup, setupArg, viewport = { width: 960, height: 720 } } = {}) {
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(pageHelpers, { width: batImage.width, height: batImage.height, rgb: [...batImage.rgb] });
  if (setup) await page.evaluateOnNewDocument(setup, setupArg);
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

// --- The picture ------------------------------------------------------------------

// sdl12-compat shows the new video mode cleared to black before the game's
// first pass draws (as on the desktop); the first frame is the first drawn.
test('the first frame equals the desktop golden frame', async () => {
  const session = await openPage();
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
  const session = await openPage();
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
  const session = await openPage();
  const { page } = session;
  const cases = [
    { width: 320, height: 240, factor: 1 },
    { width: 1000, height: 700, factor: 2 },
    { width: 1300, height: 740, factor: 3 },
    { width: 400, height: 1000, factor: 1 },
    { width: 300, height: 200, factor: 1 },  // too small: never below one
  ];
  for (const c of cases) {
    await page.setViewport({ width: c.width, height: c.height });
    const box = await page.waitForFunction((w) => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return r.width === w ? { x: r.x, y: r.y, width: r.width, height: r.height } : false;
    }, { timeout: LIMIT }, WIDTH * c.factor).then((h) => h.jsonValue());
    const what = `${c.width}x${c.height}`;
    assert.equal(box.height, HEIGHT * c.factor, what);
    if (c.width >= box.width) assert.equal(box.x, (c.width - box.width) / 2, what + ' centred');
    if (c.height >= box.height) assert.equal(box.y, (c.height - box.height) / 2, what + ' centred');
  }
  const style = await page.$eval('#canvas', (e) => getComputedStyle(e).imageRendering);
  assert.equal(style, 'pixelated');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(0, 0, 0)');
  await closePage(session);
});

test('the fullscreen button fills the screen with the picture, still whole and sharp', async () => {
  const session = await openPage({ viewport: { width: 700, height: 500 } });
  const { page } = session;
  await startWithKey(page);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: LIMIT });
  const fit = await page.waitForFunction(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const factor = Math.floor(Math.min(innerWidth / 320, innerHeight / 240));
    return r.width === 320 * factor && r.height === 240 * factor ? factor : false;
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
  const session = await openPage();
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
  const session = await openPage({ viewport: { width: 400, height: 300 } });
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
    const session = await openPage();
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
  const session = await openPage({ path: '/embed.html' });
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

// A stand-in for navigator.getGamepads: `count` standard-layout pads whose
// buttons and axes the test sets through window.__pads.set(index, changes).
function stubGamepads(count) {
  const pads = [];
  let clock = 1;
  for (let index = 0; index < count; ++index) {
    pads.push({
      id: 'Test pad ' + index + ' (STANDARD GAMEPAD)', index, connected: true, mapping: 'standard',
      timestamp: clock, axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    });
  }
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true, value: () => [...pads, null, null, null, null].slice(0, 4),
  });
  window.__pads = {
    set(index, { buttons = {}, axes = {} }) {
      const pad = pads[index];
      for (const [n, down] of Object.entries(buttons)) {
        pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
      }
      for (const [n, value] of Object.entries(axes)) pad.axes[n] = value;
      pad.timestamp = ++clock;  // the browser stamps each change
    },
  };
}

const setPad = (page, index, changes) => page.evaluate((i, c) => window.__pads.set(i, c), index, changes);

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
  test(`${pads} scripted gamepad(s) start the game, move the bats, Guide does nothing, Start ends`, async () => {
    const session = await openPage({ setup: stubGamepads, setupArg: pads });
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
  const session = await openPage({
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

test('a finger in each half of the picture moves that side\'s bat; lifting it stops the bat',
  { skip: !can().cdp && 'this browser takes no raw touch events (the DevTools protocol\'s Input.dispatchTouchEvent)' }, async () => {
  const session = await openPage({ viewport: { width: 960, height: 720, hasTouch: true, isMobile: true } });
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

// --- Size ------------------------------------------------------------------------------

test('the whole page is at most 512 KiB as a server sends it gzip-compressed', () => {
  let total = 0;
  const sizes = {};
  for (const name of readdirSync(site)) {
    sizes[name] = gzipSync(readFileSync(join(site, name))).length;
    total += sizes[name];
  }
  for (const name of ['index.html', 'page.js', 'volamo.js', 'volamo.wasm', 'volamo.data']) {
    assert.ok(sizes[name], name + ' is served');
  }
  assert.ok(total <= 512 * 1024, `${total} bytes compressed: ${JSON.stringify(sizes)}`);
});
