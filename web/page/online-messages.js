// The readers of everything a peer or the rendezvous sends the page, and the
// writers of what the page sends. A reader answers the message, checked
// (type, size, fields and their ranges), or null with the reason in
// `why`; the caller drops a null and counts it (counted()). Nothing here
// throws on what it is given.

// Bytes at most in one message of the control channel (UTF-8 JSON text).
export const CONTROL_BYTES = 256;
// Bytes at most in one message from the rendezvous (its own bound too).
export const SERVER_BYTES = 16 * 1024;
// A picture's state as the game writes it (game/PictureState.h): u16 version
// at 0, u32 game number at 4, u32 picture number at 8, little-endian.
export const PICTURE_BYTES = 38;
export const PICTURE_VERSION = 1;
// The handheld buttons a guest may hold (bit numbers of the pad layer):
// X moves the right bat up, Y down; Start ends the game.
export const BUTTON_X = 1 << 14, BUTTON_Y = 1 << 15, BUTTON_START = 1 << 8;
export const GUEST_BUTTONS = BUTTON_X | BUTTON_Y | BUTTON_START;
// Room ids and seats: 22 characters of base64url (128 bits).
const TOKEN = /^[A-Za-z0-9_-]{22}$/;
export const isToken = (value) => typeof value === 'string' && TOKEN.test(value);

const utf8 = new TextEncoder();
const isPlain = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isCount = (value, max = 0xFFFFFFFF) => Number.isInteger(value) && value >= 1 && value <= max;

// Parses a JSON text of at most `limit` UTF-8 bytes into a plain object.
function parse(text, limit, why) {
  if (typeof text !== 'string') return why('not text');
  // Three bytes at most per UTF-16 unit: most texts need no encoding.
  if (text.length * 3 > limit && utf8.encode(text).length > limit) return why('too long');
  let value;
  try { value = JSON.parse(text); } catch { return why('not JSON'); }
  if (!isPlain(value)) return why('not an object');
  return value;
}

// Each reader takes `why`, a function that records a reason and answers null.
const noting = (out) => (reason) => { out.why = reason; return null; };

// The control channel: {"t": ...} as online-protocol agrees.
//   ping, pong   at: a finite number (the sender's clock, ms)
//   keys         buttons: an integer of the guest's buttons alone
//   start, end, leave
//   started      game: a count from 1
export function readControl(text, out = {}) {
  const why = noting(out);
  const message = parse(text, CONTROL_BYTES, why);
  if (!message) return null;
  switch (message.t) {
    case 'ping': case 'pong':
      if (typeof message.at !== 'number' || !Number.isFinite(message.at)) return why('bad at');
      return { t: message.t, at: message.at };
    case 'keys':
      if (!Number.isInteger(message.buttons) || message.buttons < 0 || (message.buttons & ~GUEST_BUTTONS) ||
          message.buttons > GUEST_BUTTONS) return why('bad buttons');
      return { t: 'keys', buttons: message.buttons };
    case 'started':
      if (!isCount(message.game)) return why('bad game');
      return { t: 'started', game: message.game };
    case 'start': case 'end': case 'leave':
      return { t: message.t };
    default:
      return why('unknown type');
  }
}

// A picture's game and number, when `data` is a picture's state (an
// ArrayBuffer of the game's length and version, both counts from 1) that
// comes after `newest` ({game, number}, or null before the first).
export function readPicture(data, newest, out = {}) {
  const why = noting(out);
  if (!(data instanceof ArrayBuffer)) return why('not binary');
  if (data.byteLength !== PICTURE_BYTES) return why('wrong length');
  const view = new DataView(data);
  if (view.getUint16(0, true) !== PICTURE_VERSION) return why('wrong version');
  const game = view.getUint32(4, true), number = view.getUint32(8, true);
  if (!game || !number) return why('out of range');
  // The host sends its newest picture again while nothing new is shown (the
  // pause after a point): the same one again is no fault, one older is.
  if (newest && game === newest.game && number === newest.number) return why('again');
  if (newest && (game < newest.game || (game === newest.game && number < newest.number))) return why('going back');
  return { game, number };
}

// What a signal carries: a session description or an ICE candidate.
function readSignalData(data, why) {
  if (!isPlain(data)) return why('bad signal');
  if ('description' in data) {
    const d = data.description;
    if (!isPlain(d) || (d.type !== 'offer' && d.type !== 'answer') || typeof d.sdp !== 'string') {
      return why('bad description');
    }
    return { description: { type: d.type, sdp: d.sdp } };
  }
  if ('candidate' in data) {
    const c = data.candidate;
    if (c === null) return { candidate: null };
    if (!isPlain(c) || typeof c.candidate !== 'string' ||
        (c.sdpMid != null && typeof c.sdpMid !== 'string') ||
        (c.sdpMLineIndex != null && !(Number.isInteger(c.sdpMLineIndex) && c.sdpMLineIndex >= 0 && c.sdpMLineIndex < 65536)) ||
        (c.usernameFragment != null && typeof c.usernameFragment !== 'string')) return why('bad candidate');
    const candidate = { candidate: c.candidate };
    for (const key of ['sdpMid', 'sdpMLineIndex', 'usernameFragment']) if (c[key] != null) candidate[key] = c[key];
    return { candidate };
  }
  return why('bad signal');
}

// The rendezvous: room, peer, signal, ended.
export function readServer(text, out = {}) {
  const why = noting(out);
  const message = parse(text, SERVER_BYTES, why);
  if (!message) return null;
  switch (message.type) {
    case 'room':
      if (!isToken(message.room) || !isToken(message.seat) ||
          (message.role !== 'host' && message.role !== 'guest')) return why('bad room');
      return { type: 'room', room: message.room, seat: message.seat, role: message.role };
    case 'peer':
      if (typeof message.present !== 'boolean') return why('bad peer');
      return { type: 'peer', present: message.present };
    case 'signal': {
      const data = readSignalData(message.data, why);
      return data && { type: 'signal', data };
    }
    case 'ended':
      return { type: 'ended' };
    default:
      return why('unknown type');
  }
}

// The writers: each answers the text to send.
export const control = {
  ping: (at) => JSON.stringify({ t: 'ping', at }),
  pong: (at) => JSON.stringify({ t: 'pong', at }),
  keys: (buttons) => JSON.stringify({ t: 'keys', buttons: buttons & GUEST_BUTTONS }),
  started: (game) => JSON.stringify({ t: 'started', game }),
  start: () => '{"t":"start"}',
  end: () => '{"t":"end"}',
  leave: () => '{"t":"leave"}',
};

// Counts dropped messages in `counts` (window.volamo.online.dropped): by
// where they came from, and by where and why.
export function counted(counts, from, reason) {
  counts[from] = (counts[from] || 0) + 1;
  const key = from + ': ' + reason;
  counts.why[key] = (counts.why[key] || 0) + 1;
}
