// The rendezvous under load, on loopback: from this one process, ROOMS rooms
// made and joined at once, and in each the exchange two pages make to connect
// (an offer, an answer, and five candidates each way), against serve.mjs's
// rendezvous in a process pinned to one core with taskset.
//   node web/bench/rendezvous.mjs [ROOMS] [ROUNDS] [CORE]   (1000, 3, the last core)
// Prints, for each round, the time from the first socket to the last room's
// exchange done, rooms a second, the server's CPU time per room, and its
// memory per live room (two sockets and the room; heap and RSS, after a full
// garbage collection, against the figure before the round). Every room is
// left at the end, and the server must hold nothing then.
import { fork } from 'node:child_process';
import { availableParallelism, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebSocket } from '../ws.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ROOMS = Number(process.argv[2] || 1000);
const ROUNDS = Number(process.argv[3] || 3);
const CORE = Number(process.argv[4] ?? availableParallelism() - 1);
const LIMIT_MS = 120000;  // a round that takes longer has failed

// A plausible offer and answer for two data channels, and host candidates.
const sdp = (kind) => ['v=0', 'o=- 4611731400430051336 2 IN IP4 127.0.0.1', 's=-', 't=0 0', 'a=group:BUNDLE 0',
  'a=extmap-allow-mixed', 'a=msid-semantic: WMS', 'm=application 9 UDP/DTLS/SCTP webrtc-datachannel', 'c=IN IP4 0.0.0.0',
  'a=ice-ufrag:Xk3f', 'a=ice-pwd:0123456789abcdefghijklmn', 'a=ice-options:trickle',
  'a=fingerprint:sha-256 ' + Array(32).fill('AB').join(':'), `a=setup:${kind === 'offer' ? 'actpass' : 'active'}`,
  'a=mid:0', 'a=sctp-port:5000', 'a=max-message-size:262144', ''].join('\r\n');
const candidates = (n) => Array.from({ length: 4 }, (_, i) => ({
  candidate: `candidate:${n}${i} 1 udp 2122260223 127.0.0.1 ${50000 + i} typ host generation 0 ufrag Xk3f network-id 1`,
  sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'Xk3f',
})).concat([null]);

const server = fork(join(here, 'rendezvous-server.mjs'), [], {
  execPath: 'taskset',
  execArgv: ['-c', String(CORE), process.execPath, '--expose-gc'],
});
const replies = [];
server.on('message', (m) => replies.shift()?.(m));
const reply = () => new Promise((done) => replies.push(done));
const { port } = await reply();
const measure = () => { server.send('measure'); return reply(); };
const url = `ws://127.0.0.1:${port}/rendezvous`;

// One page: resolves `done` when its side of the exchange is complete.
function member(role, room, onRoom) {
  return new Promise((done, fail) => {
    const ws = new WebSocket(url);
    let got = 0;
    const want = 6;  // the other's description and five candidates
    ws.on('error', fail);
    ws.on('close', (code) => code !== 1000 && fail(new Error(`${role} closed with ${code}`)));
    ws.on('open', () => ws.send(JSON.stringify(role === 'host' ? { type: 'make' } : { type: 'join', room })));
    const signal = (data) => ws.send(JSON.stringify({ type: 'signal', data }));
    const sendMine = (kind) => {
      signal({ description: { type: kind, sdp: sdp(kind) } });
      for (const c of candidates(role === 'host' ? 1 : 2)) signal({ candidate: c });
    };
    ws.on('message', (text) => {
      const m = JSON.parse(text);
      if (m.type === 'room') onRoom?.(m.room);
      else if (m.type === 'peer' && m.present && role === 'host') sendMine('offer');
      else if (m.type === 'signal') {
        if (m.data.description?.type === 'offer') sendMine('answer');
        if (++got === want) done(ws);
      }
    });
  });
}

async function round() {
  const before = await measure();
  const started = performance.now();
  const clientBefore = process.cpuUsage();
  const hosts = [];
  const guests = [];
  await Promise.all(Array.from({ length: ROOMS }, () => new Promise((made, fail) => {
    hosts.push(member('host', null, (room) => {
      made();
      guests.push(member('guest', room));
    }).catch(fail));
  })));
  const sockets = await Promise.all([...hosts, ...guests]);
  const elapsed = performance.now() - started;
  const client = process.cpuUsage(clientBefore);
  const live = await measure();
  if (live.counts.rooms !== ROOMS) throw new Error(`${live.counts.rooms} rooms live, not ${ROOMS}`);
  // Leave every room; the server closes both sockets.
  const closed = sockets.map((ws) => new Promise((done) => ws.once('close', done)));
  for (let i = 0; i < ROOMS; i++) sockets[i].send('{"type":"leave"}');
  await Promise.all(closed);
  let after = await measure();
  for (let i = 0; i < 100 && after.counts.connections; i++) after = await measure();
  if (after.counts.rooms || after.counts.connections || after.counts.addresses) {
    throw new Error('left behind: ' + JSON.stringify(after.counts));
  }
  const cpuMs = (live.cpu.user + live.cpu.system - before.cpu.user - before.cpu.system) / 1000;
  const per = (key) => (live.memory[key] - before.memory[key]) / ROOMS / 1024;
  return { elapsed, cpuMs, clientMs: (client.user + client.system) / 1000, heap: per('heapUsed'), rss: per('rss'), external: per('external'), heapAfter: (after.memory.heapUsed - before.memory.heapUsed) / 1024 };
}

const timer = setTimeout(() => { console.error('a round took over ' + LIMIT_MS + ' ms'); process.exit(1); }, LIMIT_MS * ROUNDS);
console.log(`${ROOMS} rooms at once, each made, joined and its exchange done (an offer, an answer, 5 candidates each way); server on core ${CORE}, node ${process.version}`);
console.log(`load average ${loadavg().map((x) => x.toFixed(1)).join(' ')} on ${availableParallelism()} cores`);
console.log('round   all done   rooms/s   server CPU/room   rooms per server CPU s   this process CPU/room   heap/room   RSS/room   heap after leaving');
for (let r = 1; r <= ROUNDS; r++) {
  const x = await round();
  console.log(`${String(r).padStart(5)} ${x.elapsed.toFixed(0).padStart(7)} ms ${(ROOMS / x.elapsed * 1000).toFixed(0).padStart(9)} ` +
    `${(x.cpuMs / ROOMS * 1000).toFixed(0).padStart(13)} µs ${(ROOMS / x.cpuMs * 1000).toFixed(0).padStart(24)} ` +
    `${(x.clientMs / ROOMS * 1000).toFixed(0).padStart(20)} µs ` +
    `${x.heap.toFixed(1).padStart(8)} KiB ${x.rss.toFixed(1).padStart(7)} KiB ${x.heapAfter.toFixed(0).padStart(12)} KiB`);
}
clearTimeout(timer);
server.disconnect();
