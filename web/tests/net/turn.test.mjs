// Debian's coturn on 127.0.0.1 (turn.mjs) as the TURN server of a page in
// headless chromium, relay candidates only: it gathers relay candidates on
// 127.0.0.1 and nothing else; with a wrong password it gathers none, and
// the server says why; and two peer connections of relay candidates only
// connect through it and carry data channel messages both ways.
//   VOLAMO_WEB_BUILD=build-web node --test web/tests/net/turn.test.mjs
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../../browser.mjs';
import { serveFolder } from '../../serve.mjs';
import { startTurn } from './turn.mjs';

const build = resolve(process.env.VOLAMO_WEB_BUILD || 'build-web');
const LIMIT_MS = 30000;  // far above any gathering or connection on loopback

let turn;
let server;
let browser;
let page;
before(async () => {
  turn = await startTurn();
  server = await serveFolder(build, 0, { '/turn.html': '<!doctype html><title>turn</title>' });
  browser = await launchChromium(build);
  page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/turn.html`);
});
after(async () => {
  await browser?.close();
  server?.close();
  await turn?.stop();
});

// In the page: the candidates one offer of a relay-only connection
// gathers with `iceServers`, and the errors it met, once gathering ends.
const gather = (iceServers, limitMs) => page.evaluate(async (servers, ms) => {
  const pc = new RTCPeerConnection({ iceServers: servers, iceTransportPolicy: 'relay' });
  pc.createDataChannel('probe');
  const candidates = [];
  const errors = [];
  pc.onicecandidateerror = (e) => errors.push(e.errorCode);
  const ended = new Promise((done, failed) => {
    pc.onicecandidate = (e) => { if (e.candidate) candidates.push(e.candidate.candidate); else done(); };
    setTimeout(() => failed(new Error('gathering did not end')), ms);
  });
  await pc.setLocalDescription(await pc.createOffer());
  await ended;
  pc.close();
  return { candidates, errors };
}, iceServers, limitMs);

test('relay candidates only, all of them relayed by coturn on 127.0.0.1', async () => {
  const { candidates, errors } = await gather([turn.iceServer], LIMIT_MS);
  assert.ok(candidates.length > 0, 'no candidates');
  for (const line of candidates) {
    // "candidate:F C udp P 127.0.0.1 PORT typ relay raddr ... rport ..."
    const [, , , , address, , , type] = line.split(' ');
    assert.equal(type, 'relay', line);
    assert.equal(address, '127.0.0.1', line);
  }
  assert.deepEqual(errors, []);
});

test('a wrong password gathers nothing, and the server says it is not authorised', async () => {
  const { candidates, errors } = await gather([{ ...turn.iceServer, credential: 'wrong' }], LIMIT_MS);
  assert.deepEqual(candidates, []);
  assert.ok(errors.includes(401), `errors: ${errors}`);
});

test('two relay-only peers connect through coturn and carry messages both ways', async () => {
  const result = await page.evaluate(async (servers, ms) => {
    const config = { iceServers: servers, iceTransportPolicy: 'relay' };
    const a = new RTCPeerConnection(config);
    const b = new RTCPeerConnection(config);
    a.onicecandidate = (e) => b.addIceCandidate(e.candidate);
    b.onicecandidate = (e) => a.addIceCandidate(e.candidate);
    // As the game's channels: negotiated, so neither waits for the other.
    const ca = a.createDataChannel('control', { negotiated: true, id: 1 });
    const cb = b.createDataChannel('control', { negotiated: true, id: 1 });
    const timeout = new Promise((_, failed) => setTimeout(() => failed(new Error('no connection through the relay')), ms));
    const heard = (channel) => new Promise((done) => { channel.onmessage = (e) => done(e.data); });
    const opened = (channel) => new Promise((done) => { channel.onopen = done; });
    await a.setLocalDescription(await a.createOffer());
    await b.setRemoteDescription(a.localDescription);
    await b.setLocalDescription(await b.createAnswer());
    await a.setRemoteDescription(b.localDescription);
    await Promise.race([Promise.all([opened(ca), opened(cb)]), timeout]);
    const [atB, atA] = [heard(cb), heard(ca)];
    ca.send('from a');
    cb.send('from b');
    const messages = await Promise.race([Promise.all([atB, atA]), timeout]);
    // The pair the connection uses: both of its ends relayed.
    const stats = [...(await a.getStats()).values()];
    const pair = stats.find((s) => s.type === 'candidate-pair' && s.nominated && s.state === 'succeeded');
    const byId = (id) => stats.find((s) => s.id === id);
    const ends = pair ? [byId(pair.localCandidateId).candidateType, byId(pair.remoteCandidateId).candidateType] : [];
    a.close();
    b.close();
    return { messages, ends };
  }, [turn.iceServer], LIMIT_MS);
  assert.deepEqual(result.messages, ['from a', 'from b']);
  assert.deepEqual(result.ends, ['relay', 'relay']);
});
