// Random and mutated messages for the rendezvous' message reader
// (web/rendezvous.mjs readMessage), from a seed, so a failing run is run
// again as it was. web/tests/rendezvous.test.mjs runs a short one; a longer
// one by hand:
//   node web/tests/rendezvous-fuzz.mjs [COUNT] [SEED]   (default 1000000, a new seed)
// It checks that the reader never throws, answers either a message or one of
// the close codes, and that what it answers as a message reads back as the
// same message (so what is relayed is what was checked).
import assert from 'node:assert/strict';
import { randomInt } from 'node:crypto';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CLOSE, DEFAULT_LIMITS, readMessage } from '../rendezvous.mjs';

// xorshift32: small, fast and the same on every machine.
export function generator(seed) {
  let s = seed >>> 0 || 1;
  const next = () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s;
  };
  const below = (n) => next() % n;
  return { next, below, pick: (list) => list[below(list.length)], chance: (p) => next() / 2 ** 32 < p };
}

const ID = 'AAAAAAAAAAAAAAAAAAAAAA';
const SDP = 'v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n' +
  'm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\na=sctp-port:5000\r\n';
export const VALID = [
  { type: 'make' },
  { type: 'leave' },
  { type: 'join', room: ID },
  { type: 'join', room: ID, seat: ID },
  { type: 'signal', data: { description: { type: 'offer', sdp: SDP } } },
  { type: 'signal', data: { description: { type: 'answer', sdp: SDP } } },
  { type: 'signal', data: { candidate: null } },
  { type: 'signal', data: { candidate: { candidate: 'candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'abcd' } } },
  { type: 'signal', data: { candidate: { candidate: '', sdpMid: null, sdpMLineIndex: null } } },
];

const ODD_VALUES = [null, true, false, 0, -1, 1.5, 1e308, -0, 65536, '', 'offer', 'x'.repeat(2000), [], {}, [1, [2]],
  { type: 'make' }, '\u0000', '\ud800', '__proto__', 'constructor', 'toString'];
const ODD_KEYS = ['type', 'room', 'seat', 'data', 'description', 'candidate', 'sdp', 'sdpMid', 'sdpMLineIndex',
  'usernameFragment', '__proto__', 'constructor', 'extra', ''];
const JUNK = ['{', '}', '[', ']', '"', ':', ',', '\\', 'null', '1e999', '\u0000', '\ufffd', ' ', '\n', '{"type":'];

// o[key] = value as an own field, even for "__proto__" (as JSON.parse makes it).
const put = (o, key, value) => Object.defineProperty(o, key, { value, enumerable: true, writable: true, configurable: true });

function randomValue(g, depth = 0) {
  switch (depth > 3 ? g.below(3) : g.below(6)) {
    case 0: return structuredClone(g.pick(ODD_VALUES));  // a copy: mutations never make a cycle
    case 1: return g.next() - 2 ** 31;
    case 2: return String.fromCharCode(...Array.from({ length: g.below(12) }, () => g.below(0x3000)));
    case 3: return Array.from({ length: g.below(4) }, () => randomValue(g, depth + 1));
    default: {
      const o = {};
      for (let i = g.below(4); i > 0; i--) put(o, g.pick(ODD_KEYS), randomValue(g, depth + 1));
      return o;
    }
  }
}

// A valid message changed in one or a few places of its structure.
function mutateValue(g, value) {
  const copy = JSON.parse(JSON.stringify(value));
  for (let n = 1 + g.below(3); n > 0; n--) {
    const path = [];
    let at = copy;
    while (at && typeof at === 'object' && Object.keys(at).length && g.chance(0.6)) {
      const key = g.pick(Object.keys(at));
      path.push([at, key]);
      at = at[key];
    }
    const [parent, key] = path.length ? path[path.length - 1] : [copy, g.pick(ODD_KEYS)];
    switch (g.below(3)) {
      case 0: put(parent, key, randomValue(g)); break;
      case 1: delete parent[key]; break;
      default: put(parent, g.pick(ODD_KEYS), randomValue(g));
    }
  }
  return copy;
}

// A valid message's text changed in its characters.
function mutateText(g, text) {
  const chars = [...text];
  for (let n = 1 + g.below(4); n > 0; n--) {
    const i = g.below(chars.length + 1);
    switch (g.below(3)) {
      case 0: chars.splice(i, 1); break;
      case 1: chars.splice(i, 0, g.pick(JUNK)); break;
      default: chars[i] = String.fromCharCode(g.below(128));
    }
  }
  return chars.join('');
}

// One message to throw at a reader or a server: {data, isBinary}.
export function randomMessage(g) {
  switch (g.below(8)) {
    case 0: return { data: Buffer.from(Array.from({ length: g.below(64) }, () => g.below(256))), isBinary: g.chance(0.5) };
    case 1: return { data: JSON.stringify(randomValue(g)), isBinary: false };
    case 2: case 3: return { data: JSON.stringify(mutateValue(g, g.pick(VALID))), isBinary: false };
    case 4: case 5: return { data: mutateText(g, JSON.stringify(g.pick(VALID))), isBinary: false };
    case 6: {
      // Near the size bound, or deeply nested.
      const n = DEFAULT_LIMITS.messageBytes - 40 + g.below(80);
      return g.chance(0.5)
        ? { data: JSON.stringify({ type: 'signal', data: { description: { type: 'offer', sdp: 'a'.repeat(n) } } }), isBinary: false }
        : { data: '['.repeat(g.below(n)) + ']'.repeat(g.below(n)), isBinary: false };
    }
    default: return { data: JSON.stringify(g.pick(VALID)), isBinary: false };
  }
}

const CODES = new Set(Object.values(CLOSE).map(([code]) => code));

// Checks readMessage on `count` messages from `seed`; answers how many it
// took as messages and how many it closed on, by code.
export function fuzzReader(seed, count) {
  const g = generator(seed);
  const tally = { taken: 0 };
  for (let i = 0; i < count; i++) {
    const { data, isBinary } = randomMessage(g);
    let read;
    try {
      read = readMessage(data, isBinary);
    } catch (error) {
      throw new Error(`seed ${seed}, message ${i}: readMessage threw ${error.stack}\n${String(data).slice(0, 300)}`);
    }
    if (read.message) {
      const again = readMessage(JSON.stringify(read.message));
      assert.deepEqual(again, { message: read.message }, `seed ${seed}, message ${i}: taken, but does not read back`);
      tally.taken += 1;
    } else {
      assert.ok(read.close && CODES.has(read.close[0]), `seed ${seed}, message ${i}: neither message nor close: ${JSON.stringify(read)}`);
      tally[read.close[0]] = (tally[read.close[0]] || 0) + 1;
    }
  }
  return tally;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const count = Number(process.argv[2] || 1000000);
  const seed = Number(process.argv[3] || randomInt(1, 2 ** 31));
  console.log(`fuzzing the rendezvous' message reader: ${count} messages, seed ${seed}`);
  const started = process.hrtime.bigint();
  const tally = fuzzReader(seed, count);
  console.log(`done in ${Number(process.hrtime.bigint() - started) / 1e9} s:`, tally);
}
