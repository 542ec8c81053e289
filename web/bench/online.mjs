// Online play's figures, two pages on this machine (benchmarks, not tests):
//   unshare --net bash web/tests/netns.sh node web/bench/online.mjs [BUILD] [SAMPLES] [SECONDS] [GUEST]
// (`make web-bench` runs it so; GUEST chromium, the default, or firefox,
// the host always chromium, each page in a browser of its own). Prints:
//   - the guest's key to the guest's picture showing its bat moved: from
//     the key's event in the guest's page to the first frame there whose
//     picture shows the right bat elsewhere, SAMPLES times (S and W in
//     turn, each once the bat stands); p50, p95, max;
//   - the host's own key to its picture, the same way for the left bat, in
//     an online game and in a game of the page alone (today's);
//   - the host's pass rate over SECONDS of play (passes counted by their
//     5 ms sleeps, the pauses after points left out, as web/bench/passrate.mjs
//     does), online and alone;
//   - the traffic each way over SECONDS of play while the guest moves its
//     bat (the connection's transport, or in firefox its selected candidate
//     pair: payload, SCTP and DTLS as the browser counts them);
//   - the link opened to the first picture in the guest's page, the host
//     starting the game the moment the two are connected.
// A sample whose span held a point (the game's 2 s pause) is taken again.
import { join, resolve } from 'node:path';
import { launchChromium, launchFirefox } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';

const here = new URL('.', import.meta.url).pathname;
const [buildArg = join(here, '..', '..', 'build-web'), samplesArg = '60', secondsArg = '10', guestName = 'chromium'] =
  process.argv.slice(2);
const build = resolve(buildArg), SAMPLES = Number(samplesArg), SECONDS = Number(secondsArg);
const LIMIT = 60000;
const PASS_MS = 5, PAUSE_MS = 2000;
const LEFT_BAT_X = 40, RIGHT_BAT_X = 280;

if (!process.env.VOLAMO_NETNS) {
  console.error('online.mjs: run it inside a network namespace of its own: unshare --net bash web/tests/netns.sh node web/bench/online.mjs');
  process.exit(2);
}

const launch = {
  chromium: () => launchChromium(build, { protocolTimeout: LIMIT * 2, args: ['--disable-features=WebRtcHideLocalIpsWithMdns'] }),
  firefox: () => launchFirefox(build, { protocolTimeout: LIMIT * 2,
    prefs: { 'media.peerconnection.ice.obfuscate_host_addresses': false, 'media.peerconnection.ice.loopback': true } }),
};

// Before the page's scripts: the bat's place in each frame (from its red
// pixels), key times, pass counting and the page's peer connections.
function benchHelpers({ passMs, pauseMs }) {
  // The bat's top row at column x+4: its body is red (R > 150, G < 80).
  const batTop = (context, x) => {
    const column = context.getImageData(x + 4, 0, 1, 240).data;
    for (let y = 0; y < 240; ++y) {
      const r = column[y * 4], g = column[y * 4 + 1];
      if (r > 150 && g < 80) return y;
    }
    return -1;
  };
  const b = window.__bench = {
    watch: null,        // {x, from, key, at}: waiting for the bat at x to leave row `from`
    latency: null,      // ms of the last watch, or null
    passes: -1, start: 0, now: 0, paused: 0, counting: false, pcs: [],
    pauses: 0, inPause: false,  // the game's pauses after a point: begun, and one now
  };
  addEventListener('keydown', (event) => { if (b.watch && b.watch.key === event.code && !b.watch.at) b.watch.at = performance.now(); }, true);
  addEventListener('DOMContentLoaded', () => {
    window.volamo.onFrame = (context) => {
      const w = b.watch;
      if (!w || !w.at) return;
      const y = batTop(context, w.x);
      if (y >= 0 && y !== w.from) {
        b.latency = performance.now() - w.at;
        b.watch = null;
      }
    };
  });
  b.batTop = (x) => batTop(document.getElementById('canvas').getContext('2d'), x);
  const setTimeout = window.setTimeout;
  window.setTimeout = function (callback, ms, ...rest) {
    if (b.counting && ms === passMs) {
      b.now = performance.now();
      if (b.passes < 0) b.start = b.now;
      b.passes += 1;
    } else if (ms === pauseMs && typeof callback === 'function') {
      const before = performance.now(), wrapped = callback, counted = b.counting && b.passes >= 0;
      b.pauses += 1;
      b.inPause = true;
      callback = function (...args) {
        b.inPause = false;
        if (counted) b.paused += performance.now() - before;
        return wrapped.apply(this, args);
      };
    }
    return setTimeout.call(this, callback, ms, ...rest);
  };
  const RTC = window.RTCPeerConnection;
  if (RTC) {
    window.RTCPeerConnection = function (...args) { const pc = new RTC(...args); b.pcs.push(pc); return pc; };
    window.RTCPeerConnection.prototype = RTC.prototype;
  }
  b.traffic = async () => {
    let sent = 0, received = 0;
    for (const pc of b.pcs) {
      if (pc.connectionState !== 'connected') continue;
      // The transport's counts (chromium), or the selected candidate
      // pair's (firefox, which has no transport statistics).
      let transport = null, pair = null;
      for (const s of (await pc.getStats()).values()) {
        if (s.type === 'transport' && s.bytesSent !== undefined) transport = s;
        if (s.type === 'candidate-pair' && (s.selected || s.nominated) && s.bytesSent !== undefined) pair = s;
      }
      const chosen = transport || pair;
      if (chosen) { sent += chosen.bytesSent || 0; received += chosen.bytesReceived || 0; }
    }
    return { sent, received, at: performance.now() };
  };
}

const waitFor = (page, fn, arg) => page.waitForFunction(fn, { timeout: LIMIT, polling: 10 }, arg);

async function open(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.evaluateOnNewDocument(benchHelpers, { passMs: PASS_MS, pauseMs: PAUSE_MS });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// The game's pauses after a point on `page` (the one that runs the rules).
const pausesOf = (page) => () => page.evaluate(() => ({ pauses: window.__bench.pauses, inPause: window.__bench.inPause }));

// `count` latencies from a key on `page` to its picture showing the bat at
// x moved, alternating `keys`; a sample in or across a pause after a point
// (`pauses()` of the page that runs the rules) is taken again.
async function latencies(page, x, keys, count, pauses) {
  await page.evaluate((bx) => { window.__bench.x = bx; }, x);
  const out = [];
  for (let i = 0; out.length < count && i < count * 3; ++i) {
    const key = keys[i % 2];
    // The bat stands: the same row in two looks 10 frames apart.
    await waitFor(page, () => {
      const b = window.__bench, frames = window.volamo.frames;
      if (b.settleFrames === undefined) { b.settle = b.batTop(b.x); b.settleFrames = frames; return false; }
      if (frames - b.settleFrames < 10) return false;
      const y = b.batTop(b.x), same = y === b.settle && y >= 0;
      b.settleFrames = undefined;
      return same;
    });
    const before = await pauses();
    await page.evaluate((bx, k) => {
      const b = window.__bench;
      b.latency = null;
      b.watch = { x: bx, from: b.batTop(bx), key: k, at: 0 };
    }, x, key);
    await page.keyboard.down(key);
    const ms = await (await waitFor(page, () => window.__bench.latency)).jsonValue();
    await page.keyboard.up(key);
    const after = await pauses();
    if (before.inPause || after.pauses !== before.pauses) continue;
    out.push(ms);
  }
  return out;
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return `p50 ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${values.length} samples)`;
}

// Passes a second of play over SECONDS from now, on `page`.
async function passRate(page) {
  await page.evaluate(() => Object.assign(window.__bench, { passes: -1, paused: 0, counting: true }));
  await waitFor(page, (s) => {
    const b = window.__bench;
    if (b.passes > 0 && b.now - b.start - b.paused >= s * 1000) b.counting = false;
    return !b.counting;
  }, SECONDS);
  const { passes, now, start, paused } = await page.evaluate(() => window.__bench);
  return passes / ((now - start - paused) / 1000);
}

const server = await serveFolder(join(build, 'site'), 0, {}, { rendezvous: true });
const origin = 'http://127.0.0.1:' + server.address().port + '/';
const hostBrowser = await launch.chromium(), guestBrowser = await launch[guestName]();
try {
  // --- Alone: today's game, two players on one page ---------------------------------
  const alone = await open(hostBrowser, origin);
  await waitFor(alone, () => window.volamo.state === 'idle');
  await alone.keyboard.press('KeyX');
  await waitFor(alone, () => window.volamo.state === 'playing' && window.volamo.frames > 5);
  const aloneRate = await passRate(alone);
  const aloneKeys = await latencies(alone, LEFT_BAT_X, ['KeyS', 'KeyW'], SAMPLES, pausesOf(alone));
  await alone.close();

  // --- Online ------------------------------------------------------------------------
  const host = await open(hostBrowser, origin);
  await waitFor(host, () => window.volamo.state === 'idle' && window.volamo.online?.offered);
  await host.click('#online');
  await host.waitForSelector('#online-start', { visible: true });
  await host.click('#online-start');
  const link = await (await waitFor(host, () => window.volamo.online.link)).jsonValue();
  const guest = await guestBrowser.newPage();
  await guest.setViewport({ width: 960, height: 720 });
  await guest.evaluateOnNewDocument(benchHelpers, { passMs: PASS_MS, pauseMs: PAUSE_MS });
  // The host starts the moment the two are connected.
  const starting = waitFor(host, () => window.volamo.online.phase === 'connected').then(() => host.keyboard.press('KeyX'));
  await guest.goto(link, { waitUntil: 'load' });
  await starting;
  const firstPicture = await (await waitFor(guest, () => window.volamo.online.number > 0 && performance.now())).jsonValue();
  await waitFor(host, () => window.volamo.state === 'playing');

  const onlineRate = await passRate(host);
  // Traffic while the guest moves its bat up and down.
  const t0 = await host.evaluate(() => window.__bench.traffic());
  const g0 = await guest.evaluate(() => window.__bench.traffic());
  const end = Date.now() + SECONDS * 1000;
  for (let i = 0; Date.now() < end; ++i) {
    const key = i % 2 ? 'KeyW' : 'KeyS';
    await guest.keyboard.down(key);
    await waitFor(guest, (n) => window.volamo.online.number >= n, (await guest.evaluate(() => window.volamo.online.number)) + 60);
    await guest.keyboard.up(key);
  }
  const t1 = await host.evaluate(() => window.__bench.traffic());
  const g1 = await guest.evaluate(() => window.__bench.traffic());
  const kibs = (bytes, ms) => (bytes / 1024 / (ms / 1000)).toFixed(2) + ' KiB/s';

  const guestKeys = await latencies(guest, RIGHT_BAT_X, ['KeyS', 'KeyW'], SAMPLES, pausesOf(host));
  const hostKeys = await latencies(host, LEFT_BAT_X, ['KeyS', 'KeyW'], SAMPLES, pausesOf(host));

  console.log(`online play, host in chromium, guest in ${guestName}, on this machine's own address (a network namespace)`);
  console.log(`guest's key -> guest's picture shows its bat moved: ${summary(guestKeys)}   goal: p95 <= 25 ms`);
  console.log(`host's own key -> its picture, online:              ${summary(hostKeys)}`);
  console.log(`host's own key -> its picture, the page alone:      ${summary(aloneKeys)}   goal: online no slower`);
  console.log(`host's pass rate: online ${onlineRate.toFixed(1)}/s, alone ${aloneRate.toFixed(1)}/s, ` +
    `${((onlineRate / aloneRate - 1) * 100).toFixed(1)} %   goal: within 3 %`);
  console.log(`traffic: host -> guest ${kibs(t1.sent - t0.sent, t1.at - t0.at)}, guest -> host ${kibs(g1.sent - g0.sent, g1.at - g0.at)}` +
    `   goal: at most 20 KiB/s each way`);
  console.log(`link opened -> first picture in the guest's page: ${firstPicture.toFixed(0)} ms   goal: at most 2000 ms`);
} finally {
  await hostBrowser.close();
  await guestBrowser.close();
  server.close();
}
