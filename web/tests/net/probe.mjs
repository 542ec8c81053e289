// The rig's probe: what a wire does to UDP datagrams and to a WebSocket,
// each way, measured from both ends (one machine, one monotonic clock, so
// a one-way time is the receiver's clock less the sender's).
//   node probe.mjs serve ADDR
//       a UDP echo and a WebSocket echo on ADDR, on free ports; prints
//       {"udp":PORT,"ws":PORT} once both listen; ends when its stdin does
//       (or after five minutes)
//   node probe.mjs udp ADDR PORT COUNT GAP_MS [MARK]...
//   node probe.mjs ws ADDR PORT COUNT GAP_MS [MARK]...
//       sends COUNT numbered messages GAP_MS apart and prints, as one JSON
//       line, what came back: {sent, got, serverGot, up, down, longestGap,
//       order} (see report()); prints {"mark":N} as the Nth message goes,
//       so a test can change the wire at a known point of the stream. UDP then sends an
//       end datagram every END_GAP_MS until one comes back (the wire keeps
//       the order, so every reply still to come has come by then; at most
//       END_TRIES); the WebSocket, whose messages all arrive or the
//       connection fails, waits until all are back (at most WS_LIMIT_MS).
import { createSocket } from 'node:dgram';

const END = 0xffffffff;
const END_GAP_MS = 20;
const END_TRIES = 500;
const WS_LIMIT_MS = 60000;
const SERVE_LIMIT_MS = 300000;

const now = () => Number(process.hrtime.bigint()) / 1e6;
const print = (value) => process.stdout.write(JSON.stringify(value) + '\n');

// Debian's node-ws, found as the game's own server finds it.
const ws = () => import('../../ws.mjs');

async function serve(addr) {
  const { WebSocketServer } = await ws();
  // Datagrams had from each sender (its address and port: one probe run).
  const udpGot = new Map();
  const udp = createSocket('udp4');
  // Echo: the datagram with its sender's count so far and the echo's clock
  // on arrival.
  udp.on('message', (message, from) => {
    const sender = `${from.address}:${from.port}`;
    // The end datagram is not counted: its echo tells the count.
    const got = (udpGot.get(sender) || 0) + (message.readUInt32LE(0) === END ? 0 : 1);
    udpGot.set(sender, got);
    const reply = Buffer.alloc(24);
    message.copy(reply, 0, 0, 12);
    reply.writeUInt32LE(got, 12);
    reply.writeDoubleLE(now(), 16);
    udp.send(reply, from.port, from.address);
  });
  await new Promise((done) => udp.bind(0, addr, done));
  const server = new WebSocketServer({ host: addr, port: 0 });
  await new Promise((done) => server.once('listening', done));
  server.on('connection', (socket) => {
    let got = 0;
    socket.on('message', (data) => {
      got += 1;
      socket.send(JSON.stringify({ ...JSON.parse(String(data)), serverGot: got, at: now() }));
    });
  });
  print({ udp: udp.address().port, ws: server.address().port });
  const stop = () => process.exit(0);
  process.stdin.on('end', stop).on('close', stop).resume();
  setTimeout(stop, SERVE_LIMIT_MS).unref();
}

// The figures of a run: `got` the replies had, `serverGot` the messages
// the echo had (UDP: null when no end datagram came back); `up` and `down`
// the one-way times in ms of each message that came back, in the order
// sent; `longestGap` the longest time in ms between two replies in a row
// (and from the first send to the first reply); `order` whether the
// replies came in the order sent.
function report(sent, replies, firstSent) {
  let gap = 0;
  let last = firstSent;
  let order = true;
  for (let i = 0; i < replies.length; i++) {
    gap = Math.max(gap, replies[i].back - last);
    last = replies[i].back;
    if (i && replies[i].seq <= replies[i - 1].seq) order = false;
  }
  return {
    sent,
    got: replies.length,
    serverGot: replies.reduce((most, r) => Math.max(most, r.serverGot), 0),
    up: replies.map((r) => +(r.at - r.t).toFixed(2)),
    down: replies.map((r) => +(r.back - r.at).toFixed(2)),
    longestGap: +gap.toFixed(1),
    order,
  };
}

// Sends `count` messages by `send(seq, t)`, `gap` ms apart, with the marks.
function paced(count, gap, marks, send) {
  let seq = 0;
  return new Promise((done) => {
    const tick = () => {
      send(seq, now());
      seq += 1;
      if (marks.has(seq)) print({ mark: seq });
      if (seq >= count) { clearInterval(timer); done(); }
    };
    const timer = setInterval(tick, gap);
  });
}

async function udpProbe(addr, port, count, gap, marks) {
  const socket = createSocket('udp4');
  const replies = [];
  let firstSent = 0;
  let ended = null;
  let serverGot = null;
  const end = new Promise((done) => { ended = done; });
  socket.on('message', (m) => {
    const seq = m.readUInt32LE(0);
    if (seq === END) {
      serverGot = m.readUInt32LE(12);
      return ended();
    }
    replies.push({ seq, t: m.readDoubleLE(4), serverGot: m.readUInt32LE(12), at: m.readDoubleLE(16), back: now() });
  });
  await paced(count, gap, marks, (seq, t) => {
    if (!seq) firstSent = t;
    const b = Buffer.alloc(12);
    b.writeUInt32LE(seq, 0);
    b.writeDoubleLE(t, 4);
    socket.send(b, port, addr);
  });
  const endMark = Buffer.alloc(12);
  endMark.writeUInt32LE(END, 0);
  let tries = 0;
  const timer = setInterval(() => {
    if (++tries > END_TRIES) ended();
    else socket.send(endMark, port, addr);
  }, END_GAP_MS);
  await end;
  clearInterval(timer);
  socket.close();
  print({ ...report(count, replies, firstSent), serverGot });
}

async function wsProbe(addr, port, count, gap, marks) {
  const { WebSocket } = await ws();
  const socket = new WebSocket(`ws://${addr}:${port}/`);
  await new Promise((done, failed) => { socket.once('open', done); socket.once('error', failed); });
  const replies = [];
  let firstSent = 0;
  const all = new Promise((done) => {
    socket.on('message', (data) => {
      replies.push({ ...JSON.parse(String(data)), back: now() });
      if (replies.length === count) done();
    });
    socket.on('close', done);
    setTimeout(done, WS_LIMIT_MS).unref();
  });
  await paced(count, gap, marks, (seq, t) => {
    if (!seq) firstSent = t;
    socket.send(JSON.stringify({ seq, t }));
  });
  await all;
  socket.terminate();
  print(report(count, replies, firstSent));
}

const [mode, addr, port, count, gap, ...marks] = process.argv.slice(2);
const args = [addr, Number(port), Number(count), Number(gap), new Set(marks.map(Number))];
if (mode === 'serve' && addr) await serve(addr);
else if (mode === 'udp' && count) await udpProbe(...args);
else if (mode === 'ws' && count) await wsProbe(...args);
else {
  console.error('usage: node probe.mjs serve ADDR | udp|ws ADDR PORT COUNT GAP_MS [MARK]...');
  process.exit(2);
}
