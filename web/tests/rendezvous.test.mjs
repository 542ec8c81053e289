// The rendezvous of online play (web/rendezvous.mjs) as pages meet it, over
// real WebSockets on 127.0.0.1: rooms made, joined, rejoined and left, the
// relay both ways, the ends of a room and that nothing of it is kept after,
// and every bound with its close code, the server still answering after each.
// Time is a fake clock (web/tests/fake-time.mjs): no test waits for it; each
// wait for a socket's event is bounded and only a broken server reaches it.
// Run by web/test.sh's server step (node --test); no browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomInt } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../serve.mjs';
import { CLOSE, DEFAULT_LIMITS, addressKey } from '../rendezvous.mjs';
import { WebSocket } from '../ws.mjs';
import { fakeTime } from './fake-time.mjs';
import { fuzzReader, generator, randomMessage } from './rendezvous-fuzz.mjs';

const folder = mkdtempSync(join(tmpdir(), 'volamo-rendezvous-'));
writeFileSync(join(folder, 'index.html'), '<!doctype html><title>t</title>');
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));

const MINUTE = 60 * 1000;
const ID = /^[A-Za-z0-9_-]{22}$/;

// Resolves with `promise`, or fails naming `what` after `ms`: a bound on a
// wait for an event, never a pause.
function bounded(promise, what, ms = 10000) {
  let timer;
  return Promise.race([promise, new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error('no ' + what + ' within ' + ms + ' ms')), ms);
  })]).finally(() => clearTimeout(timer));
}

// A rendezvous on a fresh server with a fake clock; heartbeats off unless
// the limits ask for them.
async function start(limits = {}) {
  const time = fakeTime(1_000_000);
  const server = await serveFolder(folder, 0, {}, {
    rendezvous: { clock: time.clock, setTimer: time.setTimer, clearTimer: time.clearTimer, limits: { heartbeatMs: 0, ...limits } },
  });
  const url = `ws://127.0.0.1:${server.address().port}/rendezvous`;
  return { server, url, time, rendezvous: server.rendezvous, stop: () => new Promise((done) => server.close(done)) };
}

// A page's socket: its messages in order (next()), its close ({code,
// reason}), from `from`, a loopback address of its own.
function page(url, { from = '127.0.0.1', headers } = {}) {
  const ws = new WebSocket(url, { localAddress: from, headers });
  const queue = [];
  const waiting = [];
  ws.on('message', (data) => {
    const message = JSON.parse(String(data));
    if (waiting.length) waiting.shift()(message);
    else queue.push(message);
  });
  ws.on('error', () => {});
  const closed = new Promise((done) => ws.once('close', (code, reason) => done({ code, reason: String(reason) })));
  const opened = new Promise((done, fail) => {
    ws.once('open', done);
    ws.once('unexpected-response', (_, response) => fail(new Error('refused: ' + response.statusCode)));
    ws.once('close', () => fail(new Error('closed before open')));
  });
  return {
    ws,
    opened: bounded(opened, 'open'),
    send: (m) => ws.send(typeof m === 'string' || Buffer.isBuffer(m) ? m : JSON.stringify(m)),
    next: () => bounded(queue.length ? Promise.resolve(queue.shift()) : new Promise((done) => waiting.push(done)), 'message'),
    // The close, and that nothing came before it.
    closed: () => bounded(closed, 'close').then((c) => ({ ...c, before: queue.splice(0) })),
    close: () => { ws.close(); return bounded(closed, 'close'); },
  };
}

const closeOf = ([code, reason]) => ({ code, reason, before: [] });

// A host and a guest in a room, each having seen the other arrive.
async function game(url, from = '127.0.0.1') {
  const host = page(url, { from });
  await host.opened;
  host.send({ type: 'make' });
  const made = await host.next();
  const guest = page(url, { from });
  await guest.opened;
  guest.send({ type: 'join', room: made.room });
  const joined = await guest.next();
  assert.deepEqual(await guest.next(), { type: 'peer', present: true });
  assert.deepEqual(await host.next(), { type: 'peer', present: true });
  return { host, guest, room: made.room, hostSeat: made.seat, guestSeat: joined.seat, made, joined };
}

// That a game made now connects: made, joined, a signal each way, left.
async function stillAnswers(url, from = '127.0.0.1') {
  const { host, guest } = await game(url, from);
  const offer = { type: 'signal', data: { description: { type: 'offer', sdp: 'v=0\r\n' } } };
  host.send(offer);
  assert.deepEqual(await guest.next(), offer);
  guest.send({ type: 'signal', data: { candidate: null } });
  assert.deepEqual(await host.next(), { type: 'signal', data: { candidate: null } });
  guest.send({ type: 'leave' });
  assert.deepEqual(await host.next(), { type: 'ended' });
  await Promise.all([host.closed(), guest.closed()]);
}

// Until the server holds `connections` open sockets: a socket closed by a
// page is counted off once the server has its close, a moment after the page.
async function served(s, connections) {
  const end = Date.now() + 10000;
  while (s.rendezvous.counts().connections !== connections && Date.now() < end) await new Promise((done) => setImmediate(done));
  assert.equal(s.rendezvous.counts().connections, connections, 'open sockets');
}

// That the server holds nothing: no room, no address, no socket, no timer
// (but the heartbeat's, which lasts as long as the server).
async function nothingKept(s, timers = 0) {
  await served(s, 0);
  assert.deepEqual(s.rendezvous.counts(), { rooms: 0, addresses: 0, connections: 0 });
  assert.equal(s.time.pending(), timers, 'no timer left');
}

test('make, join, relay both ways, leave: and then nothing of the room is kept', async () => {
  const s = await start();
  try {
    const { host, guest, room, made, joined } = await game(s.url);
    assert.match(room, ID);
    assert.equal(Buffer.from(room, 'base64url').length, 16, '128 bits');
    assert.deepEqual(made, { type: 'room', room, seat: made.seat, role: 'host' });
    assert.deepEqual(joined, { type: 'room', room, seat: joined.seat, role: 'guest' });
    assert.match(made.seat, ID);
    assert.match(joined.seat, ID);
    assert.equal(new Set([room, made.seat, joined.seat]).size, 3);
    const signals = [
      [host, guest, { description: { type: 'offer', sdp: 'v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n' } }],
      [guest, host, { description: { type: 'answer', sdp: 'v=0\r\n'.repeat(2000) } }],
      [host, guest, { candidate: { candidate: 'candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' } }],
      [guest, host, { candidate: { candidate: '', sdpMid: null, sdpMLineIndex: null } }],
      [guest, host, { candidate: null }],
      [host, guest, { candidate: null }],
    ];
    for (const [from, to, data] of signals) {
      from.send({ type: 'signal', data });
      assert.deepEqual(await to.next(), { type: 'signal', data });
    }
    assert.deepEqual(s.rendezvous.counts(), { rooms: 1, addresses: 1, connections: 2 });
    // Another room beside it gets ids of its own.
    const other = await game(s.url);
    assert.notEqual(other.room, room);
    other.host.send({ type: 'leave' });
    assert.deepEqual(await other.guest.next(), { type: 'ended' });
    // Leave, from either side: the other hears "ended", both are closed.
    guest.send({ type: 'leave' });
    assert.deepEqual(await host.next(), { type: 'ended' });
    assert.equal((await host.closed()).code, 1000);
    assert.equal((await guest.closed()).code, 1000);
    await nothingKept(s);
    // The ended room's link now says so.
    const late = page(s.url);
    await late.opened;
    late.send({ type: 'join', room });
    assert.deepEqual(await late.closed(), closeOf(CLOSE.ended));
  } finally {
    await s.stop();
  }
});

test('a third visitor gets "This game is full", and the two play on', async () => {
  const s = await start();
  try {
    const { host, guest, room } = await game(s.url);
    const third = page(s.url);
    await third.opened;
    third.send({ type: 'join', room });
    assert.deepEqual(await third.closed(), closeOf(CLOSE.full));
    // Still full while the guest is away: its seat is kept for its return.
    await guest.close();
    assert.deepEqual(await host.next(), { type: 'peer', present: false });
    const fourth = page(s.url);
    await fourth.opened;
    fourth.send({ type: 'join', room });
    assert.deepEqual(await fourth.closed(), closeOf(CLOSE.full));
    host.send({ type: 'leave' });
    await host.closed();
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

test('a reload rejoins with its seat, as host or guest; a seat taken again moves to the newest socket', async () => {
  const s = await start();
  try {
    let { host, guest, room, hostSeat, guestSeat } = await game(s.url);
    // The guest's page reloads.
    await guest.close();
    assert.deepEqual(await host.next(), { type: 'peer', present: false });
    guest = page(s.url);
    await guest.opened;
    guest.send({ type: 'join', room, seat: guestSeat });
    assert.deepEqual(await guest.next(), { type: 'room', room, seat: guestSeat, role: 'guest' });
    assert.deepEqual(await guest.next(), { type: 'peer', present: true });
    assert.deepEqual(await host.next(), { type: 'peer', present: true });
    // The host's page reloads.
    await host.close();
    assert.deepEqual(await guest.next(), { type: 'peer', present: false });
    host = page(s.url);
    await host.opened;
    host.send({ type: 'join', room, seat: hostSeat });
    assert.deepEqual(await host.next(), { type: 'room', room, seat: hostSeat, role: 'host' });
    assert.deepEqual(await host.next(), { type: 'peer', present: true });
    assert.deepEqual(await guest.next(), { type: 'peer', present: true });
    // The relay goes on with the new sockets.
    host.send({ type: 'signal', data: { candidate: null } });
    assert.deepEqual(await guest.next(), { type: 'signal', data: { candidate: null } });
    // The guest's seat from a second tab while the first is open: the first is closed.
    const tab = page(s.url);
    await tab.opened;
    tab.send({ type: 'join', room, seat: guestSeat });
    assert.deepEqual(await tab.next(), { type: 'room', room, seat: guestSeat, role: 'guest' });
    assert.deepEqual(await tab.next(), { type: 'peer', present: true });
    assert.deepEqual(await guest.closed(), closeOf(CLOSE.full));
    // The host hears of the new socket, which it must connect to afresh.
    assert.deepEqual(await host.next(), { type: 'peer', present: true });
    host.send({ type: 'signal', data: { candidate: null } });
    assert.deepEqual(await tab.next(), { type: 'signal', data: { candidate: null } });
    tab.send({ type: 'leave' });
    assert.deepEqual(await host.next(), { type: 'ended' });
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

test('a room nobody joins ends at 10 minutes; a room nobody is connected to, at 60 s; nothing kept after', async () => {
  const s = await start();
  try {
    // Nobody joins.
    const alone = page(s.url);
    await alone.opened;
    alone.send({ type: 'make' });
    const { room } = await alone.next();
    s.time.advance(10 * MINUTE - 1);
    assert.equal(s.rendezvous.counts().rooms, 1, 'still there just before');
    s.time.advance(1);
    assert.deepEqual(await alone.closed(), closeOf(CLOSE.expired));
    await nothingKept(s);
    const late = page(s.url);
    await late.opened;
    late.send({ type: 'join', room });
    assert.deepEqual(await late.closed(), closeOf(CLOSE.ended));

    // The maker's page reloads meanwhile: the 10 minutes count from the making.
    const maker = page(s.url);
    await maker.opened;
    maker.send({ type: 'make' });
    const made = await maker.next();
    s.time.advance(5 * MINUTE);
    await maker.close();
    s.time.advance(30 * 1000);
    const back = page(s.url);
    await back.opened;
    back.send({ type: 'join', room: made.room, seat: made.seat });
    assert.equal((await back.next()).role, 'host');
    s.time.advance(5 * MINUTE - 30 * 1000);
    assert.deepEqual(await back.closed(), closeOf(CLOSE.expired));
    await nothingKept(s);

    // Joined: the 10 minutes no longer count.
    const { host, guest, room: played, hostSeat, guestSeat } = await game(s.url);
    s.time.advance(60 * MINUTE);
    host.send({ type: 'signal', data: { candidate: null } });
    assert.deepEqual(await guest.next(), { type: 'signal', data: { candidate: null } });
    // Both gone: back within 60 s keeps the room ...
    await guest.close();
    await host.close();
    await served(s, 0);
    s.time.advance(MINUTE - 1);
    const again = page(s.url);
    await again.opened;
    again.send({ type: 'join', room: played, seat: guestSeat });
    assert.equal((await again.next()).role, 'guest');
    // ... and 60 s with neither ends it.
    await again.close();
    await served(s, 0);
    s.time.advance(MINUTE - 1);
    assert.equal(s.rendezvous.counts().rooms, 1);
    s.time.advance(1);
    await nothingKept(s);
    const gone = page(s.url);
    await gone.opened;
    gone.send({ type: 'join', room: played, seat: hostSeat });
    assert.deepEqual(await gone.closed(), closeOf(CLOSE.ended));
    await stillAnswers(s.url);
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

test('a wrong or ended room gets one answer that tells nothing of the rooms that exist', async () => {
  const s = await start();
  try {
    const live = await game(s.url);
    const ended = await game(s.url);
    ended.host.send({ type: 'leave' });
    await ended.guest.closed();
    const wrong = [
      { room: 'AAAAAAAAAAAAAAAAAAAAAA', what: 'a room that never was' },
      { room: ended.room, what: 'an ended room' },
      { room: ended.room, seat: ended.hostSeat, what: 'an ended room with its seat' },
      { room: live.room, seat: 'AAAAAAAAAAAAAAAAAAAAAA', what: 'a live room with a wrong seat' },
      { room: live.room, seat: ended.guestSeat, what: 'a live room with another room\'s seat' },
      { room: live.room, seat: '', what: 'a live room with an empty seat' },
      { room: live.room.slice(0, 21), what: 'a live room\'s id cut short' },
      { room: live.room.toLowerCase(), what: 'a live room\'s id in other letters' },
      { room: '', what: 'an empty id' },
      { room: '../' + live.room, what: 'a path' },
    ];
    for (const { what, ...join } of wrong) {
      const p = page(s.url);
      await p.opened;
      p.send({ type: 'join', ...join });
      assert.deepEqual(await p.closed(), closeOf(CLOSE.ended), what);
    }
    // The live room was not touched.
    live.host.send({ type: 'signal', data: { candidate: null } });
    assert.deepEqual(await live.guest.next(), { type: 'signal', data: { candidate: null } });
    live.guest.send({ type: 'leave' });
    await live.host.closed();
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

test('bad inputs close with their code, and the server answers after each', async () => {
  const limits = { messagesPerSecond: 10, roomsPerAddress: 3, connectionsPerAddress: 6, sdpChars: 1000, fieldChars: 100 };
  const s = await start(limits);
  const big = DEFAULT_LIMITS.messageBytes;
  const signal = (data) => ({ type: 'signal', data });
  // Each case: the messages one page sends (in a room of its own when
  // `inRoom`), and the close it gets.
  const cases = [
    { what: 'a message over 16 KiB', send: ['"' + 'x'.repeat(big - 1) + '"'], close: CLOSE.tooLong },
    { what: 'a message over 16 KiB in a room', inRoom: true, send: [JSON.stringify(signal({ description: { type: 'offer', sdp: 'a'.repeat(big) } }))], close: CLOSE.tooLong },
    { what: 'a message of 16 KiB exactly (not JSON): read, not too long', send: ['x'.repeat(big)], close: CLOSE.bad },
    { what: 'not JSON', send: ['{"type":"make"'], close: CLOSE.bad },
    { what: 'a binary frame', send: [{ bytes: Buffer.from('{"type":"make"}'), binary: true }], close: CLOSE.bad },
    { what: 'a text frame that is not UTF-8', send: [{ bytes: Buffer.from([0x7b, 0xff, 0xfe, 0x7d]), binary: false }], close: CLOSE.bad },
    { what: 'JSON but no object', send: ['["make"]'], close: CLOSE.bad },
    { what: 'null', send: ['null'], close: CLOSE.bad },
    { what: 'an unknown type', send: [{ type: 'relay' }], close: CLOSE.bad },
    { what: 'no type', send: [{ room: 'AAAAAAAAAAAAAAAAAAAAAA' }], close: CLOSE.bad },
    { what: 'a field too many', send: [{ type: 'make', room: 'x' }], close: CLOSE.bad },
    { what: 'a room id that is not a string', send: [{ type: 'join', room: 5 }], close: CLOSE.bad },
    { what: 'a seat that is not a string', send: [{ type: 'join', room: 'AAAAAAAAAAAAAAAAAAAAAA', seat: null }], close: CLOSE.bad },
    { what: 'an unknown room', send: [{ type: 'join', room: 'BBBBBBBBBBBBBBBBBBBBBB' }], close: CLOSE.ended },
    { what: 'a signal outside a room', send: [signal({ candidate: null })], close: CLOSE.bad },
    { what: 'leave outside a room', send: [{ type: 'leave' }], close: CLOSE.bad },
    { what: 'make in a room', inRoom: true, send: [{ type: 'make' }], close: CLOSE.bad },
    { what: 'join in a room', inRoom: true, send: [{ type: 'join', room: 'AAAAAAAAAAAAAAAAAAAAAA' }], close: CLOSE.bad },
    { what: 'a description of another type', inRoom: true, send: [signal({ description: { type: 'pranswer', sdp: '' } })], close: CLOSE.bad },
    { what: 'an SDP that is not a string', inRoom: true, send: [signal({ description: { type: 'offer', sdp: ['v=0'] } })], close: CLOSE.bad },
    { what: 'an SDP over its bound', inRoom: true, send: [signal({ description: { type: 'offer', sdp: 'a'.repeat(1001) } })], close: CLOSE.bad },
    { what: 'a description with a field too many', inRoom: true, send: [signal({ description: { type: 'offer', sdp: '', x: 1 } })], close: CLOSE.bad },
    { what: 'a candidate that is a string', inRoom: true, send: [signal({ candidate: 'candidate:1 1 udp' })], close: CLOSE.bad },
    { what: 'a candidate that is an array', inRoom: true, send: [signal({ candidate: [] })], close: CLOSE.bad },
    { what: 'a candidate with a field of its own', inRoom: true, send: [signal({ candidate: { candidate: '', evil: 1 } })], close: CLOSE.bad },
    { what: 'a candidate string over its bound', inRoom: true, send: [signal({ candidate: { candidate: 'c'.repeat(101) } })], close: CLOSE.bad },
    { what: 'an m-line index out of range', inRoom: true, send: [signal({ candidate: { sdpMLineIndex: -1 } })], close: CLOSE.bad },
    { what: 'an m-line index not whole', inRoom: true, send: [signal({ candidate: { sdpMLineIndex: 0.5 } })], close: CLOSE.bad },
    { what: 'a description and a candidate at once', inRoom: true, send: [signal({ description: { type: 'offer', sdp: '' }, candidate: null })], close: CLOSE.bad },
    { what: 'a signal without data', inRoom: true, send: [{ type: 'signal' }], close: CLOSE.bad },
    { what: 'a flood: 11 messages in a second', inRoom: true, send: Array(11).fill(signal({ candidate: null })), close: CLOSE.flood },
    { what: 'a flood of messages it would refuse anyway', send: Array(11).fill('{'), close: CLOSE.bad },
  ];
  try {
    for (const c of cases) {
      let p, other;
      if (c.inRoom) {
        const g = await game(s.url);
        p = g.host;
        other = g.guest;
      } else {
        p = page(s.url);
        await p.opened;
      }
      for (const m of c.send) {
        if (m.bytes) p.ws.send(m.bytes, { binary: m.binary });
        else p.send(m);
      }
      const got = await p.closed();
      assert.deepEqual({ code: got.code, reason: got.reason }, { code: c.close[0], reason: c.close[1] }, c.what);
      if (other) {
        // The other member hears its friend go; the room waits for its return.
        let m;
        do m = await other.next(); while (m.type === 'signal');
        assert.deepEqual(m, { type: 'peer', present: false }, c.what);
        other.send({ type: 'leave' });
        await other.closed();
      }
      await stillAnswers(s.url);
      await nothingKept(s);
    }
    // The flood is counted in each second of the clock: 10 a second go on for ever.
    const { host, guest } = await game(s.url);
    s.time.advance(1000);  // past the second of "make"
    for (let second = 0; second < 3; second++) {
      for (let i = 0; i < 10; i++) host.send(signal({ candidate: null }));
      for (let i = 0; i < 10; i++) assert.deepEqual(await guest.next(), signal({ candidate: null }));
      s.time.advance(1000);
    }
    host.send({ type: 'leave' });
    await guest.closed();
    await nothingKept(s);

    // Rooms from one address: 3 live rooms, then "too many"; another
    // address is not held back; once one ends, the first makes again.
    const makers = [];
    for (let i = 0; i < 3; i++) {
      const m = page(s.url, { from: '127.0.0.2' });
      await m.opened;
      m.send({ type: 'make' });
      assert.equal((await m.next()).role, 'host');
      makers.push(m);
    }
    const fourth = page(s.url, { from: '127.0.0.2' });
    await fourth.opened;
    fourth.send({ type: 'make' });
    assert.deepEqual(await fourth.closed(), closeOf(CLOSE.address));
    await stillAnswers(s.url, '127.0.0.3');
    makers.shift().send({ type: 'leave' });
    await stillAnswers(s.url, '127.0.0.2');
    // Rooms whose maker went away still count, until they end.
    await makers[0].close();
    const fifth = page(s.url, { from: '127.0.0.2' });
    await fifth.opened;
    fifth.send({ type: 'make' });
    assert.equal((await fifth.next()).role, 'host');
    const sixth = page(s.url, { from: '127.0.0.2' });
    await sixth.opened;
    sixth.send({ type: 'make' });
    assert.deepEqual(await sixth.closed(), closeOf(CLOSE.address));
    for (const m of [makers[1], fifth]) m.send({ type: 'leave' });
    await Promise.all([makers[1].closed(), fifth.closed()]);
    await served(s, 0);
    s.time.advance(DEFAULT_LIMITS.emptyRoomMs);
    await nothingKept(s);

    // Connections from one address: 6 open, the 7th refused; another address goes on.
    const open = [];
    for (let i = 0; i < 6; i++) {
      open.push(page(s.url, { from: '127.0.0.4' }));
      await open[i].opened;
    }
    const seventh = page(s.url, { from: '127.0.0.4' });
    assert.deepEqual(await seventh.closed(), closeOf(CLOSE.address));
    await stillAnswers(s.url, '127.0.0.5');
    await open.pop().close();
    await open.pop().close();
    await served(s, 4);
    await stillAnswers(s.url, '127.0.0.4');
    await Promise.all(open.map((o) => o.close()));
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

test('the bounds per address count an IPv4 address alone and an IPv6 one by its /64', () => {
  const cases = [
    ['127.0.0.1', '127.0.0.1'],
    ['::ffff:192.0.2.7', '192.0.2.7'],
    ['::FFFF:192.0.2.7', '192.0.2.7'],
    ['2001:db8:1:2:3:4:5:6', '2001:db8:1:2::/64'],
    ['2001:0db8:0001:0002:aaaa:bbbb:cccc:dddd', '2001:db8:1:2::/64'],
    ['2001:db8:1:2::1', '2001:db8:1:2::/64'],
    ['2001:db8::1', '2001:db8:0:0::/64'],
    ['2001:DB8::', '2001:db8:0:0::/64'],
    ['fe80::1%eth0', 'fe80:0:0:0::/64'],
    ['::1', '0:0:0:0::/64'],
    ['::', '0:0:0:0::/64'],
  ];
  for (const [address, key] of cases) assert.equal(addressKey(address), key, address);
});

test('connections and rooms in all are bounded: "The server is full", until some go', async () => {
  const s = await start({ connections: 5, rooms: 2 });
  try {
    const open = [];
    for (let i = 0; i < 5; i++) {
      open.push(page(s.url, { from: `127.0.1.${i + 1}` }));
      await open[i].opened;
    }
    const sixth = page(s.url, { from: '127.0.2.1' });
    assert.deepEqual(await sixth.closed(), closeOf(CLOSE.serverFull));
    await open.pop().close();
    await open.pop().close();
    await open.pop().close();
    // Two rooms in all: the third maker is refused.
    open[0].send({ type: 'make' });
    open[1].send({ type: 'make' });
    await open[0].next();
    await open[1].next();
    const maker = page(s.url, { from: '127.0.2.2' });
    await maker.opened;
    maker.send({ type: 'make' });
    assert.deepEqual(await maker.closed(), closeOf(CLOSE.serverFull));
    open[0].send({ type: 'leave' });
    await open[0].closed();
    await stillAnswers(s.url, '127.0.2.3');
    open[1].send({ type: 'leave' });
    await open[1].closed();
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

// A WebSocket handshake by hand on a TCP socket that then answers nothing,
// not even a close: resolves once the server sends a close frame (the socket
// kept open) or ends the connection, with the bytes it sent.
function silentHandshake(port) {
  return bounded(new Promise((done, fail) => {
    const socket = connect({ host: '127.0.0.1', port }, () => socket.write(
      'GET /rendezvous HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n' +
      'Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n'));
    const chunks = [];
    socket.on('data', (d) => {
      chunks.push(d);
      if (closeCode(Buffer.concat(chunks)) !== null) done({ bytes: Buffer.concat(chunks), ended: false, socket });
    });
    socket.on('error', fail);
    socket.on('close', () => done({ bytes: Buffer.concat(chunks), ended: true, socket }));
  }), 'close frame or end');
}

// The close code in a close frame from the server (unmasked) after the 101, or null.
function closeCode(bytes) {
  const at = bytes.indexOf('\r\n\r\n') + 4;
  return at >= 4 && bytes[at] === 0x88 ? bytes.readUInt16BE(at + 2) : null;
}

test('refused sockets that never close are dropped past the bound, and the server goes on', async () => {
  const s = await start({ connections: 2 });
  const port = s.server.address().port;
  try {
    const a = page(s.url, { from: '127.0.3.1' });
    const b = page(s.url, { from: '127.0.3.2' });
    await a.opened;
    await b.opened;
    // Two refusals wait for their close handshakes (the bound: as many as
    // sockets in all); the third is dropped at once, without a close frame.
    const waiting = [await silentHandshake(port), await silentHandshake(port)];
    for (const w of waiting) {
      assert.equal(w.ended, false, 'kept for its close handshake');
      assert.equal(closeCode(w.bytes), CLOSE.serverFull[0]);
    }
    const dropped = await silentHandshake(port);
    assert.equal(dropped.ended, true, 'dropped');
    assert.equal(closeCode(dropped.bytes), null, 'without a close frame');
    for (const w of waiting) w.socket.destroy();
    await a.close();
    await b.close();
    await stillAnswers(s.url);
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});

test('a socket that answers no ping is dropped; a page from another site is refused', async () => {
  const s = await start({ heartbeatMs: 30 * 1000 });
  try {
    const { host, guest, room, guestSeat } = await game(s.url);
    // The guest's network goes away: its socket answers nothing.
    guest.ws.pong = () => {};
    guest.ws.on('ping', () => {});
    const pinged = new Promise((done) => host.ws.once('ping', done));
    s.time.advance(30 * 1000);
    await bounded(pinged, 'ping');
    // The host lives: it answered, and sent since; seen once its signal is through.
    host.send({ type: 'signal', data: { candidate: null } });
    assert.deepEqual(await guest.next(), { type: 'signal', data: { candidate: null } });
    s.time.advance(30 * 1000);
    assert.deepEqual(await host.next(), { type: 'peer', present: false });
    assert.equal((await guest.closed()).code, 1006, 'dropped without a close handshake');
    const back = page(s.url);
    await back.opened;
    back.send({ type: 'join', room, seat: guestSeat });
    assert.equal((await back.next()).role, 'guest');
    back.send({ type: 'leave' });
    await host.closed();
    await nothingKept(s, 1);

    const port = s.server.address().port;
    const foreign = page(s.url, { headers: { Origin: 'http://elsewhere.example' } });
    await assert.rejects(foreign.opened, /refused: 403/);
    const own = page(s.url, { headers: { Origin: `http://127.0.0.1:${port}` } });
    await own.opened;
    await own.close();
  } finally {
    await s.stop();
  }
});

test('seeded fuzz: the message reader, and the server under random and mutated messages', async (t) => {
  const seed = Number(process.env.VOLAMO_FUZZ_SEED || randomInt(1, 2 ** 31));
  const count = Number(process.env.VOLAMO_FUZZ_COUNT || 20000);
  t.diagnostic(`seed ${seed} (VOLAMO_FUZZ_SEED=${seed} to run it again; a longer run: node web/tests/rendezvous-fuzz.mjs COUNT SEED)`);
  console.log(`rendezvous fuzz seed ${seed}`);
  const tally = fuzzReader(seed, count);
  assert.ok(tally.taken > count / 20, 'some messages are taken, so the checks past parsing are reached');
  // Through real sockets: pages in rooms send what the generator makes;
  // each is relayed or closed with a code, and the server goes on.
  const s = await start();
  try {
    const g = generator(seed ^ 0x5eed);
    // 1000: a "leave" ended the room; 1005: the page's own close, answered.
    const codes = new Set([1000, 1005, ...Object.values(CLOSE).map(([code]) => code)]);
    for (let round = 0; round < 20; round++) {
      const { host, guest } = await game(s.url);
      for (let i = 0; i < 30; i++) {
        const { data, isBinary } = randomMessage(g);
        (g.chance(0.5) ? host : guest).ws.send(data, { binary: isBinary });
      }
      host.ws.close();
      guest.ws.close();
      for (const p of [host, guest]) {
        const { code } = await p.closed();
        assert.ok(codes.has(code), `seed ${seed}, round ${round}: closed with ${code}`);
      }
      await served(s, 0);
      s.time.advance(DEFAULT_LIMITS.emptyRoomMs);
      await nothingKept(s);
    }
    await stillAnswers(s.url);
    await nothingKept(s);
  } finally {
    await s.stop();
  }
});
