// The rendezvous: where two pages meet to set up their WebRTC connection.
// Over WebSocket (text frames of JSON), a page makes a room or joins one, and
// the server relays offers, answers and ICE candidates between the room's two
// members, nothing else: the game's own traffic never passes through here.
//
//   const rendezvous = createRendezvous({ clock, setTimer, clearTimer, limits });
//   httpServer.on('upgrade', (request, socket, head) => rendezvous.handleUpgrade(request, socket, head));
//
// Times are in ms of `clock()` (default Date.now) and every wait is a timer of
// `setTimer(fn, ms)` / `clearTimer(handle)`, so tests move time themselves.
// A room ends on "leave", when nobody joined it within `roomExpiryMs`, or when
// neither member has been connected for `emptyRoomMs`; then nothing of it is
// kept (rendezvous.counts() shows what is held).
import { randomBytes, timingSafeEqual } from 'node:crypto';
import { WebSocketServer } from './ws.mjs';

// Close codes and the reasons the page shows, exactly.
export const CLOSE = Object.freeze({
  full: [4001, 'This game is full'],
  ended: [4004, 'This game has ended or does not exist'],
  flood: [4008, 'Too many messages'],
  tooLong: [4009, 'Message too long'],
  bad: [4010, 'Not a message this server understands'],
  expired: [4011, 'Nobody joined within 10 minutes'],
  address: [4029, 'Too many games from your address'],
  serverFull: [4030, 'The server is full'],
});

export const DEFAULT_LIMITS = Object.freeze({
  messageBytes: 16 * 1024,      // one message, in UTF-8 bytes
  sdpChars: 15 * 1024,          // an offer's or answer's SDP
  fieldChars: 1024,             // a candidate's strings
  messagesPerSecond: 50,        // per connection, in each second of the clock
  roomsPerAddress: 10,          // rooms made from one address that still live
  connectionsPerAddress: 20,    // open sockets from one address
  connections: 10000,           // open sockets in all
  rooms: 10000,                 // live rooms in all
  roomExpiryMs: 10 * 60 * 1000, // a room nobody joins ends after this
  emptyRoomMs: 60 * 1000,       // a room without a connected member ends after this
  heartbeatMs: 30 * 1000,       // a socket that answers no ping within this is dropped; 0: no pings
});

const CANDIDATE_FIELDS = new Set(['candidate', 'sdpMid', 'sdpMLineIndex', 'usernameFragment']);

const isPlainObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const hasOnly = (object, keys) => Object.keys(object).every((k) => keys.includes(k));
const boundedString = (v, chars) => typeof v === 'string' && v.length <= chars;
const nullOrString = (v, chars) => v === null || boundedString(v, chars);

// A signal's data, checked and rebuilt from its known fields alone, or null
// when it is not one: {description: {type: "offer"|"answer", sdp}} or
// {candidate: null | {candidate, sdpMid, sdpMLineIndex, usernameFragment}}.
function readSignal(data, limits) {
  if (!isPlainObject(data)) return null;
  const keys = Object.keys(data);
  if (keys.length !== 1) return null;
  if (keys[0] === 'description') {
    const d = data.description;
    if (!isPlainObject(d) || !hasOnly(d, ['type', 'sdp'])) return null;
    if (d.type !== 'offer' && d.type !== 'answer') return null;
    if (!boundedString(d.sdp, limits.sdpChars)) return null;
    return { description: { type: d.type, sdp: d.sdp } };
  }
  if (keys[0] === 'candidate') {
    const c = data.candidate;
    if (c === null) return { candidate: null };
    if (!isPlainObject(c) || !Object.keys(c).every((k) => CANDIDATE_FIELDS.has(k))) return null;
    const out = {};
    if ('candidate' in c) {
      if (!boundedString(c.candidate, limits.fieldChars)) return null;
      out.candidate = c.candidate;
    }
    for (const k of ['sdpMid', 'usernameFragment']) {
      if (!(k in c)) continue;
      if (!nullOrString(c[k], limits.fieldChars)) return null;
      out[k] = c[k];
    }
    if ('sdpMLineIndex' in c) {
      const i = c.sdpMLineIndex;
      if (i !== null && !(Number.isInteger(i) && i >= 0 && i <= 65535)) return null;
      out.sdpMLineIndex = i;
    }
    return { candidate: out };
  }
  return null;
}

// Reads one message from a page: a Buffer or string and whether it came as a
// binary frame. Answers {message} (a fresh object of the known fields only)
// or {close: [code, reason]}. Never throws.
export function readMessage(data, isBinary = false, limits = DEFAULT_LIMITS) {
  const bytes = typeof data === 'string' ? Buffer.byteLength(data) : data.length;
  if (bytes > limits.messageBytes) return { close: CLOSE.tooLong };
  const bad = { close: CLOSE.bad };
  if (isBinary) return bad;
  let value;
  try {
    value = JSON.parse(typeof data === 'string' ? data : data.toString('utf8'));
  } catch {
    return bad;
  }
  if (!isPlainObject(value)) return bad;
  switch (value.type) {
    case 'make':
    case 'leave':
      return hasOnly(value, ['type']) ? { message: { type: value.type } } : bad;
    case 'join': {
      if (!hasOnly(value, ['type', 'room', 'seat'])) return bad;
      if (!boundedString(value.room, 64)) return bad;
      if ('seat' in value && !boundedString(value.seat, 64)) return bad;
      const message = { type: 'join', room: value.room };
      if ('seat' in value) message.seat = value.seat;
      return { message };
    }
    case 'signal': {
      if (!hasOnly(value, ['type', 'data'])) return bad;
      const signal = readSignal(value.data, limits);
      return signal ? { message: { type: 'signal', data: signal } } : bad;
    }
    default:
      return bad;
  }
}

// 128 random bits as 22 characters of base64url.
const newId = () => randomBytes(16).toString('base64url');

// Whether two ids are the same, in a time that does not tell how much of one
// matched.
function sameId(a, b) {
  const x = Buffer.from(a), y = Buffer.from(b);
  return x.length === y.length && timingSafeEqual(x, y);
}

// Whether a browser's handshake comes from a page of this server's own
// origin (Origin's host is the Host header). Clients that send no Origin,
// which are not browsers, pass: they could send any.
function sameOrigin(request) {
  const origin = request.headers.origin;
  if (origin === undefined) return true;
  try {
    return new URL(origin).host === request.headers.host;
  } catch {
    return false;
  }
}

// The address that the bounds per address count under: an IPv4 address as
// it is (also when mapped into IPv6), an IPv6 one by its /64, which is one
// home's or one machine's network: a host there may take any address in it.
export function addressKey(address) {
  const bare = String(address).split('%')[0].toLowerCase();
  const mapped = /^::ffff:(\d+\.\d+\.\d+\.\d+)$/.exec(bare);
  if (mapped) return mapped[1];
  if (!bare.includes(':')) return bare;
  const [head, tail] = bare.split('::');
  const left = head ? head.split(':') : [];
  const right = tail ? tail.split(':') : [];
  const groups = tail === undefined ? left : [...left, ...Array(Math.max(0, 8 - left.length - right.length)).fill('0'), ...right];
  return groups.slice(0, 4).map((g) => (parseInt(g, 16) || 0).toString(16)).join(':') + '::/64';
}

export function createRendezvous(options = {}) {
  const clock = options.clock || Date.now;
  const setTimer = options.setTimer || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer || ((handle) => clearTimeout(handle));
  const limits = { ...DEFAULT_LIMITS, ...options.limits };
  const checkOrigin = options.sameOrigin !== false;

  // Room id -> {id, address, host, guest, expiry, empty}; a member is
  // {seat, role, socket}; each socket's state is in `connections`.
  const rooms = new Map();
  // Address (addressKey) -> {connections, rooms}: open sockets and live rooms made there.
  const addresses = new Map();
  // Socket -> {address, room, member, windowStart, count, waitingPong}.
  const connections = new Map();
  const stats = { relayed: 0, dropped: 0, refused: 0 };
  let refusing = 0;  // refused sockets still closing

  const wss = new WebSocketServer({
    noServer: true,
    maxPayload: limits.messageBytes,
    clientTracking: false,
    perMessageDeflate: false,
  });

  const addressOf = (address) => {
    let entry = addresses.get(address);
    if (!entry) addresses.set(address, (entry = { connections: 0, rooms: 0 }));
    return entry;
  };
  const forgetAddress = (address) => {
    const entry = addresses.get(address);
    if (entry && entry.connections === 0 && entry.rooms === 0) addresses.delete(address);
  };

  const send = (socket, message) => {
    if (socket && socket.readyState === socket.OPEN) socket.send(JSON.stringify(message));
  };

  // Closes a socket with one of CLOSE's codes and lets go of its room.
  function shut(socket, [code, reason]) {
    const conn = connections.get(socket);
    if (conn && conn.member) detach(conn);
    if (socket.readyState === socket.OPEN || socket.readyState === socket.CONNECTING) socket.close(code, reason);
  }

  const otherOf = (room, member) => (member === room.host ? room.guest : room.host);

  function endRoom(room, how) {
    if (rooms.get(room.id) !== room) return;
    rooms.delete(room.id);
    clearTimer(room.expiry);
    clearTimer(room.empty);
    const entry = addresses.get(room.address);
    if (entry) {
      entry.rooms -= 1;
      forgetAddress(room.address);
    }
    for (const member of [room.host, room.guest]) {
      if (!member || !member.socket) continue;
      const socket = member.socket;
      const conn = connections.get(socket);
      member.socket = null;
      if (conn) {
        conn.room = null;
        conn.member = null;
      }
      if (how === 'leave') {
        send(socket, { type: 'ended' });
        socket.close(1000, 'The game has ended');
      } else {
        socket.close(...CLOSE.expired);
      }
    }
    room.host = room.guest = null;
  }

  // A member's socket goes: the other hears so, and a room left with nobody
  // connected ends after emptyRoomMs unless one comes back.
  function detach(conn) {
    const { room, member } = conn;
    conn.room = conn.member = null;
    if (!room || member.socket === null) return;
    member.socket = null;
    const other = otherOf(room, member);
    if (other && other.socket) send(other.socket, { type: 'peer', present: false });
    else if (rooms.get(room.id) === room) {
      clearTimer(room.empty);
      room.empty = setTimer(() => endRoom(room, 'empty'), limits.emptyRoomMs);
    }
  }

  function attach(conn, socket, room, member) {
    if (member.socket) {
      // The same seat again (a reload whose old socket is not gone yet, or a
      // second tab): the newest socket takes it.
      const old = member.socket;
      const oldConn = connections.get(old);
      member.socket = null;
      if (oldConn) oldConn.room = oldConn.member = null;
      old.close(...CLOSE.full);
    }
    member.socket = socket;
    conn.room = room;
    conn.member = member;
    clearTimer(room.empty);
    room.empty = undefined;
    send(socket, { type: 'room', room: room.id, seat: member.seat, role: member.role });
    const other = otherOf(room, member);
    if (other && other.socket) {
      send(socket, { type: 'peer', present: true });
      send(other.socket, { type: 'peer', present: true });
    }
  }

  function make(conn, socket) {
    if (rooms.size >= limits.rooms) return shut(socket, CLOSE.serverFull);
    const entry = addressOf(conn.address);
    if (entry.rooms >= limits.roomsPerAddress) return shut(socket, CLOSE.address);
    let id;
    do id = newId(); while (rooms.has(id));
    const room = { id, address: conn.address, host: { seat: newId(), role: 'host', socket: null }, guest: null };
    room.expiry = setTimer(() => {
      if (!room.guest) endRoom(room, 'expired');
    }, limits.roomExpiryMs);
    rooms.set(id, room);
    entry.rooms += 1;
    attach(conn, socket, room, room.host);
  }

  function join(conn, socket, { room: id, seat }) {
    const room = rooms.get(id);
    if (!room) return shut(socket, CLOSE.ended);
    if (seat !== undefined) {
      const member = [room.host, room.guest].find((m) => m && sameId(m.seat, seat));
      if (!member) return shut(socket, CLOSE.ended);
      return attach(conn, socket, room, member);
    }
    if (room.guest) return shut(socket, CLOSE.full);
    room.guest = { seat: newId(), role: 'guest', socket: null };
    clearTimer(room.expiry);
    room.expiry = undefined;
    attach(conn, socket, room, room.guest);
  }

  function onMessage(socket, data, isBinary) {
    const conn = connections.get(socket);
    if (!conn || socket.readyState !== socket.OPEN) return;
    conn.waitingPong = false;
    const now = clock();
    if (!(now - conn.windowStart < 1000)) {
      conn.windowStart = now;
      conn.count = 0;
    }
    if (++conn.count > limits.messagesPerSecond) return shut(socket, CLOSE.flood);
    const read = readMessage(data, isBinary, limits);
    if (read.close) return shut(socket, read.close);
    const message = read.message;
    const inRoom = conn.room !== null;
    if ((message.type === 'make' || message.type === 'join') === inRoom) return shut(socket, CLOSE.bad);
    switch (message.type) {
      case 'make': return make(conn, socket);
      case 'join': return join(conn, socket, message);
      case 'leave': return endRoom(conn.room, 'leave');
      case 'signal': {
        const other = otherOf(conn.room, conn.member);
        if (other && other.socket && other.socket.readyState === socket.OPEN) {
          send(other.socket, message);
          stats.relayed += 1;
        } else {
          stats.dropped += 1;  // nobody there to take it: the page offers again on "peer"
        }
      }
    }
  }

  function onConnection(socket, address) {
    const entry = addressOf(address);
    const refuse = connections.size >= limits.connections ? CLOSE.serverFull
      : entry.connections >= limits.connectionsPerAddress ? CLOSE.address : null;
    if (refuse) {
      stats.refused += 1;
      forgetAddress(address);
      socket.on('error', () => {});
      // A refused socket waits for its close handshake (ws gives it 30 s);
      // past as many of those as sockets in all, it is dropped at once.
      if (refusing >= limits.connections) return socket.terminate();
      refusing += 1;
      socket.once('close', () => { refusing -= 1; });
      socket.close(...refuse);
      return;
    }
    entry.connections += 1;
    const conn = { address, room: null, member: null, windowStart: -Infinity, count: 0, waitingPong: false };
    connections.set(socket, conn);
    // A message over the bound, or a text frame that is not UTF-8: ws stops
    // reading and closes with its own 1009 or 1007, before the server hears of
    // it; the page is to get this server's code and reason.
    const close = socket.close.bind(socket);
    const mapped = { 1009: CLOSE.tooLong, 1007: CLOSE.bad };
    socket.close = (code, reason) => (mapped[code] ? close(...mapped[code]) : close(code, reason));
    socket.on('message', (data, isBinary) => onMessage(socket, data, isBinary));
    socket.on('pong', () => { conn.waitingPong = false; });
    socket.on('error', () => {});  // ws closes the socket itself after an error
    socket.once('close', () => {
      if (conn.member) detach(conn);
      connections.delete(socket);
      entry.connections -= 1;
      forgetAddress(address);
    });
  }

  // Every heartbeatMs: a socket that has not answered the last ping (nor sent
  // anything since) is dropped, which a page on a network that went away
  // never tells; the others are pinged.
  let heartbeat;
  function beat() {
    for (const [socket, conn] of connections) {
      if (conn.waitingPong) {
        socket.terminate();
        continue;
      }
      conn.waitingPong = true;
      if (socket.readyState === socket.OPEN) socket.ping();
    }
    heartbeat = setTimer(beat, limits.heartbeatMs);
  }
  if (limits.heartbeatMs > 0) heartbeat = setTimer(beat, limits.heartbeatMs);

  return {
    limits,
    stats,
    // Takes an HTTP upgrade request for the rendezvous' path.
    handleUpgrade(request, socket, head) {
      if (checkOrigin && !sameOrigin(request)) {
        socket.end('HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
        return;
      }
      const address = addressKey(request.socket.remoteAddress || '');
      wss.handleUpgrade(request, socket, head, (ws) => onConnection(ws, address));
    },
    // What the server holds now: live rooms, addresses with a socket or a
    // room, open sockets.
    counts: () => ({ rooms: rooms.size, addresses: addresses.size, connections: connections.size }),
    // Ends everything: every socket is dropped, every timer cleared.
    close() {
      clearTimer(heartbeat);
      heartbeat = undefined;
      for (const room of [...rooms.values()]) {
        clearTimer(room.expiry);
        clearTimer(room.empty);
      }
      rooms.clear();
      for (const socket of [...connections.keys()]) socket.terminate();
      wss.close();
    },
  };
}
