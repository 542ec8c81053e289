// Online play between two pages, each in a headless browser of its own:
// the host in chromium, the guest in chromium and then in firefox-esr.
// Making a room and joining it by its link; the guest's pictures byte for
// byte the host's at the same number, from the first the guest shows and
// in the pause after a point; the guest's keys, touch and pad moving the
// right bat on both screens, the host's keys the left; the end from either
// side and the next game; a reload that rejoins; a third visitor refused;
// leaving, and a room made again;
// a room that expires; the connection closed under one page; a site
// without the rendezvous. Run by web/test.sh inside a network namespace of
// its own (web/tests/netns.sh): every packet stays on this machine.
//
// Nothing here waits a fixed time: every wait is for a condition (a state
// of the page, a picture number, a bat found in the picture), with a limit
// only a broken page reaches.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { networkInterfaces } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, launchFirefox } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';
import { closePage, collectErrors } from './pages.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const top = join(here, '..', '..');
const build = process.env.VOLAMO_WEB_BUILD || join(top, 'build-web');
const site = join(build, 'site');
const LIMIT = 60000;  // ms; a condition not met by then is a failure
const LEFT_BAT_X = 40, RIGHT_BAT_X = 280, BAT_START_Y = 110;
// The guests' browsers (VOLAMO_ONLINE_GUESTS, default both); the host's is chromium.
const GUESTS = (process.env.VOLAMO_ONLINE_GUESTS || 'chromium firefox').split(/\s+/).filter(Boolean);

// WebRTC candidates on the namespace's own address, none hidden behind mDNS.
const launch = {
  chromium: () => launchChromium(build, { protocolTimeout: LIMIT * 2, args: ['--disable-features=WebRtcHideLocalIpsWithMdns'] }),
  firefox: () => launchFirefox(build, {
    protocolTimeout: LIMIT * 2,
    prefs: { 'media.peerconnection.ice.obfuscate_host_addresses': false, 'media.peerconnection.ice.loopback': true },
  }),
};

// The bat's sprite as RGB rows, for finding it in the picture.
function readBmp(path) {
  const data = readFileSync(path);
  const offset = data.readUInt32LE(10), width = data.readInt32LE(18), height = data.readInt32LE(22);
  const rows = Math.abs(height), pitch = Math.ceil(width * 3 / 4) * 4;
  const rgb = [];
  for (let y = 0; y < rows; ++y) {
    const from = offset + (height > 0 ? rows - 1 - y : y) * pitch;
    for (let x = 0; x < width; ++x) rgb.push(data[from + x * 3 + 2], data[from + x * 3 + 1], data[from + x * 3]);
  }
  return { width, height: rows, rgb };
}
const bat = readBmp(join(top, 'assets', 'bat.bmp'));

// In each page before its scripts: where a bat is in the picture, and a
// hash of every frame under the number of the picture it shows.
function pageHelpers(bat) {
  const batTop = (x) => {
    const canvas = document.getElementById('canvas');
    if (canvas.width !== 320 || canvas.height !== 240) return null;
    const column = canvas.getContext('2d').getImageData(x, 0, bat.width, 240).data;
    for (let y = 0; y + bat.height <= 240; ++y) {
      let match = true;
      for (let i = 0; i < bat.width * bat.height && match; ++i) {
        const s = i * 3;
        if (bat.rgb[s] === 0 && bat.rgb[s + 1] === 0 && bat.rgb[s + 2] === 0) continue;
        const d = (y * bat.width + i) * 4;
        match = column[d] === bat.rgb[s] && column[d + 1] === bat.rgb[s + 1] && column[d + 2] === bat.rgb[s + 2];
      }
      if (match) return y;
    }
    return null;
  };
  // FNV-1a over the picture's pixels.
  const hash = (context) => {
    const words = new Uint32Array(context.getImageData(0, 0, 320, 240).data.buffer);
    let h = 0x811c9dc5;
    for (let i = 0; i < words.length; ++i) h = Math.imul(h ^ words[i], 16777619) >>> 0;
    return h;
  };
  const frames = {};  // "game:number" -> hash of the frame that showed it
  const record = () => {
    window.volamo.onFrame = (context) => {
      const h = hash(context);
      // After the online code has read the picture's number (a microtask
      // queued before this one).
      queueMicrotask(() => {
        const online = window.volamo.online;
        if (!online || !online.number) return;
        const key = online.game + ':' + online.number;
        frames[key] = h;
        // The host's first picture with a point on the board.
        if (online.scores && online.scores[0] + online.scores[1] > 0) window.__test.point ??= key;
      });
    };
  };
  addEventListener('DOMContentLoaded', record);
  window.__test = { batTop, frames };
}

// Fails unless the test runs where its traffic stays: a namespace of its
// own whose addresses are the loopback's and netns.sh's alone.
function assertIsolated() {
  const addresses = Object.values(networkInterfaces()).flat().map((a) => a.address);
  const own = new Set(['127.0.0.1', '::1', process.env.VOLAMO_NETNS]);
  const other = addresses.filter((a) => !own.has(a) && !a.startsWith('fe80:'));
  assert.ok(process.env.VOLAMO_NETNS && other.length === 0,
    'run through web/test.sh, inside a network namespace of its own (web/tests/netns.sh); addresses here: ' + addresses);
}

const waitFor = (page, fn, arg) => page.waitForFunction(fn, { timeout: LIMIT, polling: 20 }, arg);
const online = (page) => page.evaluate(() => ({ ...window.volamo.online, state: window.volamo.state }));
const text = (page, id) => page.evaluate((i) => document.getElementById(i)?.textContent ?? null, id);
const batTop = (page, x) => page.evaluate((bx) => window.__test.batTop(bx), x);

// Waits until the bat at x stands where `where` (a page-side predicate
// source over y) says; answers that y.
async function waitBat(page, x, where) {
  const handle = await page.waitForFunction(new Function('x', `{
    const y = window.__test.batTop(x);
    return y !== null && (${where})(y) ? y : false; }`), { timeout: LIMIT, polling: 20 }, x);
  return handle.jsonValue();
}

// Waits until the page shows `count` more pictures than now.
async function waitPictures(page, count) {
  const start = (await online(page)).number || 0;
  await waitFor(page, (n) => window.volamo.online.number >= n, start + count);
}

// Asserts that the bat at x stays at y while `page` shows `count` pictures.
async function assertStays(page, x, y, count, what) {
  const start = (await online(page)).number || 0;
  const moved = await page.waitForFunction((bx, by, n) => {
    const at = window.__test.batTop(bx);
    if (at !== null && at !== by) return { moved: at };
    return window.volamo.online.number >= n ? { moved: false } : false;
  }, { timeout: LIMIT, polling: 20 }, x, y, start + count);
  assert.deepEqual(await moved.jsonValue(), { moved: false }, what);
}

// Waits until the bat at x stands (the same row over `count` pictures);
// answers its row.
async function waitStands(page, x, count) {
  const handle = await page.waitForFunction((bx, n) => {
    const t = window.__test, y = t.batTop(bx), number = window.volamo.online.number;
    if (y === null || y !== t.standY) { t.standY = y; t.standFrom = number; return false; }
    return number - t.standFrom >= n ? y : false;
  }, { timeout: LIMIT, polling: 20 }, x, count);
  return handle.jsonValue();
}

async function openPage(browser, url, { setup, setupArg, viewport = { width: 800, height: 600 } } = {}) {
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(pageHelpers, bat);
  if (setup) await page.evaluateOnNewDocument(setup, setupArg);
  await page.goto(url, { waitUntil: 'load' });
  return { page, errors };
}

// A stand-in for navigator.getGamepads with one standard pad, set through
// window.__pads.set({buttons, axes}).
function stubGamepad() {
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => [pad, null, null, null] });
  window.__pads = {
    set({ buttons = {}, axes = {} }) {
      for (const [n, down] of Object.entries(buttons)) pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 };
      for (const [n, value] of Object.entries(axes)) pad.axes[n] = value;
      pad.timestamp += 1;
    },
  };
}

// Shorter stall times for the page (the protocol's 10 s to give up).
function shortTimes(times) { window.volamoOnlineTimes = times; }

// The host makes a room: "Play online", "Start a game"; answers the link.
async function makeRoom(host) {
  await waitFor(host, () => window.volamo.online && window.volamo.online.offered &&
    (window.volamo.state === 'idle' || window.volamo.state === 'over'));
  await host.click('#online');
  await host.waitForSelector('#online-start', { visible: true, timeout: LIMIT });
  await host.click('#online-start');
  await waitFor(host, () => window.volamo.online.phase === 'waiting');
  return (await online(host)).link;
}

const connected = (page) => waitFor(page, () => window.volamo.online.phase === 'connected' && window.volamo.online.rtt !== null);
const playing = (page, game) => waitFor(page, (g) => window.volamo.state === 'playing' && window.volamo.online.game === g &&
  window.volamo.online.number > 0, game);
const over = (page) => waitFor(page, () => window.volamo.state === 'over');

let server, origin;

before(async () => {
  assertIsolated();
  assert.ok(existsSync(join(site, 'online.js')), 'no ' + site + '/online.js (run `make web`)');
  server = await serveFolder(site, 0, {}, { rendezvous: true });
  origin = 'http://127.0.0.1:' + server.address().port;
});

after(() => server?.close());

for (const guestBrowser of GUESTS) describe(`the host in chromium, the guest in ${guestBrowser}`, () => {
  let hostBrowser, guestsBrowser, host, guest, link;

  before(async () => {
    hostBrowser = await launch.chromium();
    guestsBrowser = await launch[guestBrowser]();
  });
  after(async () => {
    await hostBrowser?.close();
    await guestsBrowser?.close().catch(() => {});
  });

  test('make and join: the link, its copy button and QR code; once connected both say who is who and the round trip', async () => {
    host = await openPage(hostBrowser, origin + '/');
    link = await makeRoom(host.page);
    assert.match(link, new RegExp('^' + origin + '/#room=[A-Za-z0-9_-]{22}$'), 'a room of 128 random bits in the link');
    assert.equal(await text(host.page, 'online-status'), 'Waiting for your friend\u2026');
    assert.equal(await host.page.$eval('#online-link', (e) => e.value), link);
    assert.equal(await text(host.page, 'online-copy'), 'Copy link');
    const qr = await host.page.$eval('#online-qr canvas', (c) => ({ w: c.width, h: c.height, shown: c.offsetWidth > 0 }));
    assert.ok(qr.shown && qr.w === qr.h && qr.w >= 21 * 2, 'a square QR code: ' + JSON.stringify(qr));
    assert.equal(await host.page.$eval('#online', (e) => e.hidden), true, '"Play online" gives way to the room');

    guest = await openPage(guestsBrowser, link, { setup: stubGamepad });
    await Promise.all([connected(host.page), connected(guest.page)]);
    assert.match(await text(host.page, 'online-status'),
      /^You host\. You play the left bat, your friend the right\. Round trip: \d+ ms$/);
    assert.match(await text(guest.page, 'online-status'),
      /^Your friend hosts\. You play the right bat, your friend the left\. Round trip: \d+ ms$/);
    assert.equal((await online(guest.page)).role, 'guest');
  });

  test('the guest starts a game; its pictures are the host\'s byte for byte at the same number, in the pause after a point too', async () => {
    await guest.page.keyboard.press('KeyX');
    await Promise.all([playing(host.page, 1), playing(guest.page, 1)]);
    assert.match(await text(host.page, 'online-bar'), /^You host\./);
    assert.match(await text(guest.page, 'online-bar'), /^Your friend hosts\./);
    // The host's first picture with a point on the board: the pause after it
    // shows nothing new, and the guest gets it (the host sends its newest
    // again while nothing changes).
    const point = await (await waitFor(host.page, () => window.__test.point)).jsonValue();
    await waitFor(guest.page, (key) => key in window.__test.frames, point);
    await waitPictures(host.page, 30);
    const hostFrames = await host.page.evaluate(() => window.__test.frames);
    const guestFrames = await guest.page.evaluate(() => window.__test.frames);
    const common = Object.keys(guestFrames).filter((k) => k in hostFrames);
    assert.ok(common.length > 50, `${common.length} pictures shown on both`);
    assert.deepEqual(common.filter((k) => hostFrames[k] !== guestFrames[k]), [], 'pictures that differ');
    assert.equal(guestFrames[point], hostFrames[point], 'the picture after the point');
    const firstShown = Object.keys(guestFrames).map((k) => Number(k.split(':')[1])).sort((x, y) => x - y)[0];
    assert.equal(guestFrames['1:' + firstShown], hostFrames['1:' + firstShown], 'the first picture the guest shows');
  });

  test('the guest\'s keys, touch and pad move the right bat on both screens; the host\'s keys the left', async () => {
    const moves = async (press, release, where) => {
      await press();
      const y = await waitBat(guest.page, RIGHT_BAT_X, where);
      await waitBat(host.page, RIGHT_BAT_X, where);
      await release();
      return y;
    };
    const g = guest.page;
    await moves(() => g.keyboard.down('KeyS'), () => g.keyboard.up('KeyS'), `(y) => y > ${BAT_START_Y + 30}`);
    await moves(() => g.keyboard.down('ArrowUp'), () => g.keyboard.up('ArrowUp'), `(y) => y < ${BAT_START_Y - 30}`);
    await moves(() => g.keyboard.down('ArrowDown'), () => g.keyboard.up('ArrowDown'), `(y) => y > ${BAT_START_Y}`);
    await moves(() => g.keyboard.down('KeyW'), () => g.keyboard.up('KeyW'), `(y) => y < ${BAT_START_Y - 50}`);
    // Let go: the bat stands on both screens.
    await waitPictures(host.page, 20);
    const stands = await batTop(host.page, RIGHT_BAT_X);
    await assertStays(host.page, RIGHT_BAT_X, stands, 60, 'the right bat stands once the guest lets go');
    // A pad: stick down, then the D-pad up.
    await moves(() => g.evaluate(() => window.__pads.set({ axes: { 1: 1 } })),
      () => g.evaluate(() => window.__pads.set({ axes: { 1: 0 } })), `(y) => y > ${stands + 30}`);
    await moves(() => g.evaluate(() => window.__pads.set({ buttons: { 12: true } })),
      () => g.evaluate(() => window.__pads.set({ buttons: { 12: false } })), `(y) => y < ${BAT_START_Y - 20}`);
    // Touch: a finger anywhere holds the right bat at its row (the picture
    // is 640x480 from (80, 60) in this 800x600 window).
    const box = await g.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, h: r.height }; });
    const rowY = box.y + box.h * (180 / 240);
    await g.touchscreen.touchStart(100, rowY);
    await waitBat(host.page, RIGHT_BAT_X, `(y) => Math.abs(y + ${bat.height / 2} - 180) <= 3`);
    await g.touchscreen.touchEnd();
    // The host: W moves the left bat on both; its own arrow keys do nothing.
    await host.page.keyboard.down('KeyW');
    await waitBat(guest.page, LEFT_BAT_X, `(y) => y < ${BAT_START_Y - 30}`);
    await host.page.keyboard.up('KeyW');
    const right = await batTop(host.page, RIGHT_BAT_X);
    await host.page.keyboard.down('ArrowUp');
    await assertStays(host.page, RIGHT_BAT_X, right, 60, 'the host\'s own arrow keys do not move the guest\'s bat');
    await host.page.keyboard.up('ArrowUp');
    const { dropped } = await online(host.page);
    assert.equal(dropped.control || 0, 0, 'no message of the guest dropped: ' + JSON.stringify(dropped));
  });

  test('the end from either side: both go back to the prompt, saying so; either starts the next game', async () => {
    await guest.page.keyboard.press('Escape');
    await Promise.all([over(host.page), over(guest.page)]);
    assert.match(await text(host.page, 'online-status'), /^Your friend ended the game\. You host\./);
    assert.doesNotMatch(await text(guest.page, 'online-status'), /ended/);
    // The host starts the next, and ends it with the end button.
    await host.page.keyboard.press('KeyX');
    await Promise.all([playing(host.page, 2), playing(guest.page, 2)]);
    await host.page.click('#end');
    await Promise.all([over(host.page), over(guest.page)]);
    assert.match(await text(guest.page, 'online-status'), /^Your friend ended the game\. Your friend hosts\./);
  });

  test('a reload of either page rejoins the room with the same link', async () => {
    await host.page.keyboard.press('KeyX');
    await Promise.all([playing(host.page, 3), playing(guest.page, 3)]);
    // The guest reloads mid-game: it shows the same game again.
    await guest.page.reload({ waitUntil: 'load' });
    await connected(guest.page);
    await playing(guest.page, 3);
    await waitPictures(guest.page, 10);
    assert.equal((await online(guest.page)).role, 'guest');
    // The host reloads: its game is gone, the guest's ends; the next game
    // numbers on.
    await host.page.reload({ waitUntil: 'load' });
    await Promise.all([connected(host.page), over(guest.page)]);
    assert.equal((await online(host.page)).role, 'host');
    await guest.page.keyboard.press('KeyX');
    await Promise.all([playing(host.page, 4), playing(guest.page, 4)]);
  });

  test('a third visitor is refused: "This game is full"', async () => {
    const third = await openPage(hostBrowser, link);
    await waitFor(third.page, () => document.getElementById('text').textContent === 'This game is full');
    assert.equal((await online(third.page)).phase, 'over');
    await closePage(third);
    // The two play on.
    await waitPictures(guest.page, 10);
  });

  test('"Leave" ends the room for both: "Your friend left"; a new room meets again', async () => {
    // On the prompt, once the game has ended.
    await guest.page.keyboard.press('Escape');
    await Promise.all([over(host.page), over(guest.page)]);
    await guest.page.click('#online-leave');
    await Promise.all([
      waitFor(host.page, () => window.volamo.online.phase === 'over' && window.volamo.state !== 'playing'),
      waitFor(guest.page, () => window.volamo.online.phase === 'over' && window.volamo.state !== 'playing'),
    ]);
    assert.equal(await text(host.page, 'text'), 'Your friend left');
    assert.equal(await host.page.$eval('#online', (e) => e.hidden), false, '"Play online" again');
    // The old link leads nowhere now; a new room meets as the first did.
    const old = link;
    await guest.page.goto(old, { waitUntil: 'load' });
    await waitFor(guest.page, () => document.getElementById('text').textContent === 'This game has ended or does not exist');
    link = await makeRoom(host.page);
    await guest.page.goto(link, { waitUntil: 'load' });
    await Promise.all([connected(host.page), connected(guest.page)]);
    await host.page.keyboard.press('KeyX');
    await Promise.all([playing(host.page, 1), playing(guest.page, 1)]);
  });

  test('the connection closed under the guest: the host says so, no bat runs on alone, and it ends', async () => {
    // The guest's bat at the top of the court, then moving down (a pixel a
    // pass, some 190 a second), and the guest's browser dies.
    await guest.page.keyboard.down('KeyW');
    const top = await waitStands(host.page, RIGHT_BAT_X, 20);
    await guest.page.keyboard.up('KeyW');
    await guest.page.keyboard.down('KeyS');
    await waitBat(host.page, RIGHT_BAT_X, `(y) => y > ${top + 2}`);
    guestsBrowser.process().kill('SIGKILL');
    guestsBrowser = null;
    // Held no longer than 500 ms: the bat stops within 100 pixels of
    // where the guest's last word found it, far from the bottom.
    const stopped = await waitStands(host.page, RIGHT_BAT_X, 20);
    assert.ok(stopped - top < 120, `the right bat ran on from ${top} to ${stopped}`);
    await waitFor(host.page, () => window.volamo.online.stalled);
    assert.equal(await text(host.page, 'online-bar'), 'Connection lost, reconnecting\u2026');
    await assertStays(host.page, RIGHT_BAT_X, stopped, 60, 'the right bat stands while the guest is silent');
    // The host's own game goes on meanwhile (pictures), until the page gives
    // up; with the protocol's 10 s, past which both end.
    await waitFor(host.page, () => window.volamo.state === 'over' && window.volamo.online.phase === 'over');
    assert.equal(await text(host.page, 'text'), 'The connection was lost');
    assert.equal(await host.page.$eval('#online', (e) => e.hidden), false, '"Play online" again');
    await closePage(host);
  });
});

// Two phones held across (844x390 CSS pixels at ratio 3, touch): the room
// made and the game started with taps, each finger its own bat's anywhere on
// its screen, and the game ended with the ✕.
test('two phones: taps make the room and start the game, each finger steers its own bat, ✕ ends it', async () => {
  const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const [hostBrowser, guestBrowser] = [await launch.chromium(), await launch.chromium()];
  try {
    const host = await openPage(hostBrowser, origin + '/', { viewport: phone });
    await waitFor(host.page, () => window.volamo.online && window.volamo.online.offered && window.volamo.state === 'idle');
    await host.page.tap('#online');
    await host.page.waitForSelector('#online-start', { visible: true, timeout: LIMIT });
    await host.page.tap('#online-start');
    await waitFor(host.page, () => window.volamo.online.phase === 'waiting');
    const room = (await online(host.page)).link;
    const guest = await openPage(guestBrowser, room, { viewport: phone });
    await Promise.all([connected(host.page), connected(guest.page)]);
    // The guest taps the court: the host starts the room's game.
    const box = await guest.page.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    await guest.page.touchscreen.tap(box.x + box.w / 2, box.y + box.h / 2);
    await Promise.all([playing(host.page, 1), playing(guest.page, 1)]);
    // A finger on the guest's left half holds the right bat at its row: the
    // whole screen is the guest's bat's.
    const row = (b, r) => b.y + b.h * (r / 240);
    await guest.page.touchscreen.touchStart(box.x + 20, row(box, 190));
    await waitBat(host.page, RIGHT_BAT_X, `(y) => Math.abs(y + ${bat.height / 2} - 190) <= 3`);
    await waitBat(guest.page, RIGHT_BAT_X, `(y) => Math.abs(y + ${bat.height / 2} - 190) <= 3`);
    await guest.page.touchscreen.touchEnd();
    // A finger on the host's right half holds the left bat: the host's too.
    const hostBox = await host.page.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    await host.page.touchscreen.touchStart(hostBox.x + hostBox.w - 20, row(hostBox, 40));
    await waitBat(guest.page, LEFT_BAT_X, `(y) => Math.abs(y + ${bat.height / 2} - 40) <= 3`);
    await host.page.touchscreen.touchEnd();
    // ✕ on the guest ends the game on both pages.
    await guest.page.tap('#end');
    await Promise.all([over(host.page), over(guest.page)]);
    assert.match(await text(host.page, 'online-status'), /^Your friend ended the game\. You host\./);
    await closePage(guest);
    await closePage(host);
  } finally {
    await hostBrowser.close();
    await guestBrowser.close();
  }
});

test('a room that nobody joins ends, and its maker hears so', async () => {
  const short = await serveFolder(site, 0, {}, { rendezvous: { limits: { roomExpiryMs: 500 } } });
  const browser = await launch.chromium();
  try {
    const host = await openPage(browser, 'http://127.0.0.1:' + short.address().port + '/');
    await makeRoom(host.page);
    await waitFor(host.page, () => window.volamo.online.phase === 'over');
    assert.equal(await text(host.page, 'text'), 'Nobody joined within 10 minutes');
    await closePage(host);
  } finally {
    await browser.close();
    short.close();
  }
});

test('a site without the rendezvous offers no online play', async () => {
  const plain = await serveFolder(site, 0);
  const browser = await launch.chromium();
  try {
    const page = await openPage(browser, 'http://127.0.0.1:' + plain.address().port + '/');
    await waitFor(page.page, () => window.volamo.online && window.volamo.state === 'idle');
    assert.deepEqual(await page.page.evaluate(() => window.volamo.online), { offered: false });
    assert.equal(await page.page.$eval('#online', (e) => e.hidden), true);
    await closePage(page);
  } finally {
    await browser.close();
    plain.close();
  }
});
