// Online play over the rig's wire: the site and its rendezvous served in the
// host's namespace, a host page in a chromium there and a guest page in a
// chromium in the guest's namespace, so that the rendezvous, the page's
// files and the game's own traffic all cross the wire. The four cases:
// 40 ± 10 ms of delay each way, 5 % loss each way, a 3 s cut after which
// play goes on, and a 15 s cut after which both pages end with "The
// connection was lost". In every one:
//   - no bat runs on alone: once the guest lets go, or once the wire is cut
//     under a held key, the host's right bat stands within 500 ms;
//   - the guest's pictures never go backwards;
//   - no errors in either page's console;
//   - the host's pass rate stays within 3 % of today's: the offline game,
//     played at the same time in another page of the host's browser (so
//     that both see the same load on the machine).
// A cut lasts its length: that wait is the case itself. Run under the rig:
//   bash web/tests/net/rig.sh node --test web/tests/net/play.test.mjs
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { closePage } from '../pages.mjs';
import { LIMIT, TEXTS, holdUntil, lastMove, meet, openWatched, startGame, waitRightBat, waitSays } from './online.mjs';
import { launchIn, startSite } from './pair.mjs';
import { cut, heal, setDelay, setLoss, theRig } from './rig.mjs';
import { backwards, framesSince, passRate, passReading } from './watch.mjs';

const build = resolve(process.env.VOLAMO_WEB_BUILD || 'build-web');
const rig = theRig();
const PASSES = 2000;          // about 10 s of play: the window a pass rate is taken over
const RELEASE_MS = 500;       // a bat stands this soon after its player is gone
const WATCH_MS = 1500;        // and is watched standing for this long
const PASS_RATE_SHARE = 0.03;

let site;
let hostBrowser;
let guestBrowser;

// The epoch time (ms) of a page's clock reading, to compare two pages' times.
const epoch = (page) => page.evaluate(() => performance.timeOrigin + performance.now());
const originOf = (page) => page.evaluate(() => performance.timeOrigin);

before(async () => {
  site = await startSite(build, { side: 'host', addr: rig.addr.host, port: 8015, dir: rig.dir });
  hostBrowser = await launchIn(build, 'host');
  guestBrowser = await launchIn(build, 'guest');
});

// Today's game beside the host's, at the same time in the same browser: a
// page of its own playing the offline game of two players, no input.
async function todaysGame() {
  const offline = await openWatched(hostBrowser, site.url);
  await offline.page.waitForFunction(() => window.volamo?.state === 'idle', { timeout: LIMIT });
  await offline.page.keyboard.press('Digit2');
  await offline.page.waitForFunction(() => window.__net.passes > 200, { timeout: LIMIT });
  return offline;
}

after(async () => {
  heal();
  await setDelay('0');
  await guestBrowser?.close();
  await hostBrowser?.close();
  await site?.stop();
});

// The host's right bat stands within RELEASE_MS of `since` (epoch ms):
// its frames up to WATCH_MS after then show it stepping no later.
async function standsSoon(host, since, what) {
  const origin = await originOf(host.page);
  const end = since - origin + WATCH_MS;
  await host.page.waitForFunction((t) => window.__net.frames.at(-1)?.t > t, { timeout: LIMIT, polling: 50 }, end);
  const frames = await framesSince(host.page, since - origin - 50);
  const moved = lastMove(frames, end);
  const late = moved ? moved + origin - since : 0;
  assert.ok(late <= RELEASE_MS, `${what}: the host's right bat still moved ${late.toFixed(0)} ms after`);
}

// The guest moves its bat down and up; each time it lets go, the host's
// bat stands within RELEASE_MS.
async function moveAndLetGo(pair) {
  for (const [key, where] of [['ArrowDown', '(y) => y >= 160'], ['ArrowUp', '(y) => y >= 0 && y <= 80']]) {
    await holdUntil(pair, key, where);
    await standsSoon(pair.host, await epoch(pair.guest.page), `${key} let go`);
  }
}

// What every case ends with: the host's pass rate and today's, each
// between its two readings, and the guest's pictures in order.
async function checkHostAndGuest(pair, host, today) {
  const rate = passRate(...host);
  const baseline = passRate(...today);
  console.log(`pass rate: the host ${rate.toFixed(1)}/s, today's game beside it ${baseline.toFixed(1)}/s`);
  assert.ok(Math.abs(rate / baseline - 1) <= PASS_RATE_SHARE,
    `the host's pass rate ${rate.toFixed(1)}/s against ${baseline.toFixed(1)}/s offline beside it`);
  const frames = await framesSince(pair.guest.page);
  assert.deepEqual(backwards(frames).slice(0, 3), [], 'the guest\'s pictures went backwards');
  assert.ok(frames.filter((f) => f.n > 0).length > 50, 'the guest showed pictures');
}

// The guest holds a key with its bat near the top and the wire is cut
// while the bat moves: the bat stands within RELEASE_MS, and both pages
// say the connection is lost. Resolves to the epoch time of the cut.
async function cutUnderHeldKey(pair) {
  await holdUntil(pair, 'ArrowUp', '(y) => y >= 0 && y <= 60');
  await pair.guest.page.keyboard.down('ArrowDown');
  await waitRightBat(pair.host.page, '(y) => y >= 70');
  cut();
  const at = await epoch(pair.host.page);
  await standsSoon(pair.host, at, 'the wire cut under a held key');
  await Promise.all([waitSays(pair.host.page, TEXTS.stalled), waitSays(pair.guest.page, TEXTS.stalled)]);
  return at;
}

const until = (epochMs) => new Promise((done) => setTimeout(done, Math.max(0, epochMs - Date.now())));

const CASES = [
  {
    name: '40 ± 10 ms of delay each way: play goes on',
    wire: () => setDelay('40+10U'),
    async play(pair) {
      await moveAndLetGo(pair);
    },
  },
  {
    name: '5 % loss each way: play goes on',
    wire: () => setLoss(5),
    async play(pair) {
      await moveAndLetGo(pair);
    },
  },
  {
    name: 'a 3 s cut: both say so, and then play goes on',
    async play(pair) {
      const at = await cutUnderHeldKey(pair);
      await until(at + 3000);
      heal();
      await pair.guest.page.keyboard.up('ArrowDown');
      await Promise.all([waitSays(pair.host.page, 'You host'), waitSays(pair.guest.page, 'Your friend hosts')]);
      assert.equal(await pair.host.page.evaluate(() => window.volamo.state), 'playing');
      await moveAndLetGo(pair);
    },
  },
  {
    name: 'a 15 s cut: both pages end with "The connection was lost"',
    async play(pair) {
      const at = await cutUnderHeldKey(pair);
      await pair.guest.page.keyboard.up('ArrowDown');
      await Promise.all([waitSays(pair.host.page, TEXTS.lost, 30000), waitSays(pair.guest.page, TEXTS.lost, 30000)]);
      const ended = Date.now() - at;
      assert.ok(ended >= 10000, `the pages ended ${ended} ms into the cut, before 10 s`);
      await until(at + 15000);
      heal();
      return { ended: true };
    },
  },
];

describe('online play over the rig', () => {
  for (const c of CASES) {
    test(c.name, async () => {
      heal();
      await setDelay('0');
      if (c.wire) await c.wire();
      let pair;
      let offline;
      try {
        offline = await todaysGame();
        pair = await meet(hostBrowser, guestBrowser, site.url);
        await startGame(pair);
        const from = [await passReading(pair.host.page), await passReading(offline.page)];
        const result = await c.play(pair) || {};
        if (!result.ended) {
          await pair.host.page.waitForFunction((n) => window.__net.passes >= n, { timeout: LIMIT }, from[0].passes + PASSES);
        }
        const to = [await passReading(pair.host.page), await passReading(offline.page)];
        await checkHostAndGuest(pair, [from[0], to[0]], [from[1], to[1]]);
        // No errors in either page's console, whatever the wire did.
        const closing = pair;
        pair = null;
        await closePage(closing.guest);
        await closePage(closing.host);
      } finally {
        heal();
        await setDelay('0');
        if (pair) {
          await pair.guest.page.close();
          await pair.host.page.close();
        }
        await offline?.page.close();
      }
    });
  }
});
