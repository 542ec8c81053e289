// Online play's figures on bad networks (docs/performance.md), a benchmark,
// not a test: the same two pages as play.test.mjs, over the rig.
//   bash web/tests/net/rig.sh node web/tests/net/bench.mjs [BUILD] [SAMPLES] [SECONDS]
//   (`make net-bench`)
// 1. On the rig's wire as it is, then with 40 ± 10 ms of delay each way:
//    from a guest key to the guest's picture showing its bat moved,
//    SAMPLES times (default 60): the key's time is when the guest page got
//    the event, the picture's when the guest's game drew it (both in the
//    guest page's clock); p50, p95, most.
// 2. With 5 % loss each way, over SECONDS of play (default 30): the share of
//    the host's pictures that never reached the guest (by their numbers, as
//    the pictures channel carried them), and the longest stretch in which
//    the guest got none (the pauses after points, when the host sends its
//    standing picture every 100 ms, are in it too).
import { resolve } from 'node:path';
import { LIMIT, meet, startGame } from './online.mjs';
import { launchIn, startSite } from './pair.mjs';
import { heal, setDelay, setLoss, theRig } from './rig.mjs';

const [buildArg = 'build-web', samplesArg = '60', secondsArg = '30'] = process.argv.slice(2);
const build = resolve(buildArg);
const rig = theRig();
const quantile = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
};
const ms = (v) => `${v.toFixed(1)} ms`;

// One sample: the guest presses `key` with its bat standing; the time from
// the key to the guest's first frame with the bat elsewhere; then it lets
// go and waits until its pictures show the bat standing again.
async function sample(guest, key) {
  const page = guest.page;
  await page.keyboard.down(key);
  const latency = await page.waitForFunction((code) => {
    const net = window.__net;
    const press = net.keys.findLast((k) => k.code === code && k.type === 'keydown');
    if (!press) return false;
    const before = net.frames.findLast((f) => f.t <= press.t);
    const moved = net.frames.find((f) => f.t > press.t && before && f.r >= 0 && f.r !== before.r);
    return moved ? moved.t - press.t : false;
  }, { timeout: LIMIT, polling: 10 }, key).then((handle) => handle.jsonValue());
  await page.keyboard.up(key);
  // Standing: five frames in a row with the bat in one place, after the
  // key went up.
  await page.waitForFunction(() => {
    const net = window.__net;
    const up = net.keys.findLast((k) => k.type === 'keyup');
    const after = net.frames.filter((f) => f.t > up.t + 1).slice(-5);
    return after.length === 5 && after.every((f) => f.r === after[0].r);
  }, { timeout: LIMIT, polling: 20 });
  return latency;
}

const site = await startSite(build, { side: 'host', addr: rig.addr.host, port: 8015, dir: rig.dir });
const hostBrowser = await launchIn(build, 'host');
const guestBrowser = await launchIn(build, 'guest');
try {
  // 1. Delay: first the rig's wire as it is, for comparison, then 40 ± 10 ms.
  let pair;
  for (const [delay, words] of [['0', 'the wire as it is'], ['40+10U', '40 ± 10 ms each way']]) {
    await setDelay(delay);
    pair = await meet(hostBrowser, guestBrowser, site.url);
    await startGame(pair);
    const latencies = [];
    let inPauses = 0;
    while (latencies.length < Number(samplesArg) && inPauses < 10 * Number(samplesArg)) {
      // Down and up in turn, keeping the bat away from the walls.
      const row = await pair.guest.page.evaluate(() => window.__net.frames.at(-1).r);
      const before = Date.now();
      const latency = await sample(pair.guest, row < 120 ? 'ArrowDown' : 'ArrowUp');
      // A key in the host's pause after a point moves nothing until the
      // serve: such a sample measures the pause, and is left out.
      const paused = await pair.host.page.evaluate((from, to) => window.__net.pauses.some((p) => p.from < to && p.to > from),
        before - 1000, Date.now());
      if (paused) inPauses += 1; else latencies.push(latency);
    }
    const p95 = quantile(latencies, 0.95);
    console.log(`guest key -> the guest's picture shows its bat moved, ${words}, ${latencies.length} samples` +
      ` (${inPauses} more left out, taken in a pause after a point): ` +
      `p50 ${ms(quantile(latencies, 0.5))}, p95 ${ms(p95)}, most ${ms(Math.max(...latencies))}` +
      (delay === '0' ? '' : ` (goal: p95 at most 100 ms: ${p95 <= 100 ? 'met' : 'MISSED'})`));
    await pair.guest.page.close();
    await pair.host.page.close();
  }
  await setDelay('0');

  // 2. Loss.
  setLoss(5);
  pair = await meet(hostBrowser, guestBrowser, site.url);
  await startGame(pair);
  const start = await pair.host.page.evaluate(() => performance.now());
  await pair.host.page.waitForFunction((s, t) => performance.now() >= t + s * 1000, { timeout: LIMIT + Number(secondsArg) * 1000, polling: 200 },
    Number(secondsArg), start);
  const sent = await pair.host.page.evaluate(() => window.__pictures.sent);
  const got = await pair.guest.page.evaluate(() => window.__pictures.got);
  const key = (p) => `${p.g}:${p.n}`;
  const sentSet = new Set(sent.map(key));
  const gotSet = new Set(got.map(key));
  const missed = [...sentSet].filter((k) => !gotSet.has(k)).length;
  // The stretches between pictures, in epoch ms; those that overlap a
  // pause after a point apart from those in play.
  const guestOrigin = await pair.guest.page.evaluate(() => performance.timeOrigin);
  const pauses = await pair.host.page.evaluate(() => window.__net.pauses);
  let longest = 0;
  let longestInPlay = 0;
  for (let i = 1; i < got.length; i++) {
    const [from, to] = [got[i - 1].t + guestOrigin, got[i].t + guestOrigin];
    longest = Math.max(longest, to - from);
    if (!pauses.some((p) => p.from < to && (p.to ?? Infinity) > from)) longestInPlay = Math.max(longestInPlay, to - from);
  }
  console.log(`5 % loss each way, ${secondsArg} s of play: the guest missed ${missed} of ${sentSet.size} pictures ` +
    `(${(100 * missed / sentSet.size).toFixed(1)} %); the longest stretch without one: ${ms(longest)}, ` +
    `${ms(longestInPlay)} of those in play (not in a pause after a point)`);
  await pair.guest.page.close();
  await pair.host.page.close();
} finally {
  heal();
  await setDelay('0');
  await guestBrowser.close();
  await hostBrowser.close();
  await site.stop();
}
