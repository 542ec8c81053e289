// Online play through TURN alone: Debian's coturn on 127.0.0.1 (turn.mjs)
// as the site's one ICE server (its ice-servers.json, served in
// /online.json), and both pages on relay candidates only
// (iceTransportPolicy "relay", put in before the page's scripts: the
// site's configuration names servers, not a policy). They meet, play, and
// the guest's keys move the host's right bat, with both ends of each
// page's candidate pair relayed by coturn.
//   VOLAMO_WEB_BUILD=build-web node --test web/tests/net/play-relay.test.mjs
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { closePage } from '../pages.mjs';
import { holdUntil, meet, startGame } from './online.mjs';
import { launchIn, pairsInUse, startSite } from './pair.mjs';
import { startTurn } from './turn.mjs';

const build = resolve(process.env.VOLAMO_WEB_BUILD || 'build-web');

let turn;
let site;
let dir;
let hostBrowser;
let guestBrowser;
before(async () => {
  turn = await startTurn();
  dir = mkdtempSync(join(tmpdir(), 'volamo-relay-'));
  site = await startSite(build, { iceServers: [turn.iceServer], dir });
  hostBrowser = await launchIn(build);
  guestBrowser = await launchIn(build);
});
after(async () => {
  await guestBrowser?.close();
  await hostBrowser?.close();
  await site?.stop();
  await turn?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('two pages on relay candidates only meet through the rendezvous and play through coturn', async () => {
  const pair = await meet(hostBrowser, guestBrowser, site.url, { relay: true });
  await startGame(pair);
  await holdUntil(pair, 'ArrowDown', '(y) => y >= 160');
  await holdUntil(pair, 'ArrowUp', '(y) => y >= 0 && y <= 80');
  for (const side of ['host', 'guest']) {
    assert.deepEqual(await pairsInUse(pair[side].page), [['relay', 'relay']], side);
  }
  await closePage(pair.guest);
  await closePage(pair.host);
});
