// The page's readers of what a peer or the rendezvous sends (a table of bad
// messages: wrong type, too long, out of range, a picture number going
// back), and one side of an online session run on a clock of the test's
// own: the stall watch releases the guest's buttons, says so and ends;
// pictures never go backwards; a guest can do nothing but move its bat and
// end the game. In node, no browser.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  BUTTON_START, BUTTON_X, BUTTON_Y, CONTROL_BYTES, PICTURE_BYTES, SERVER_BYTES,
  readControl, readPicture, readServer,
} from '../page/online-messages.js';
import { Session, TIMES } from '../page/online-session.js';
import { randomInt } from 'node:crypto';
import { generator } from './rendezvous-fuzz.mjs';

const TOKEN = 'AAAAAAAAAAAAAAAAAAAAAA', SEAT = 'abcdefghijklmnopqrstu_';

// A picture's state as the game writes it: version, game, number, the rest 0.
function picture(game, number, { version = 1, length = PICTURE_BYTES } = {}) {
  const data = new ArrayBuffer(length);
  const view = new DataView(data);
  if (length >= 12) {
    view.setUint16(0, version, true);
    view.setUint32(4, game, true);
    view.setUint32(8, number, true);
  }
  return data;
}

describe('the control channel\'s reader', () => {
  const good = [
    ['{"t":"ping","at":12.5}', { t: 'ping', at: 12.5 }],
    ['{"t":"pong","at":0}', { t: 'pong', at: 0 }],
    [JSON.stringify({ t: 'keys', buttons: BUTTON_X | BUTTON_Y }), { t: 'keys', buttons: BUTTON_X | BUTTON_Y }],
    [JSON.stringify({ t: 'keys', buttons: BUTTON_START }), { t: 'keys', buttons: BUTTON_START }],
    ['{"t":"keys","buttons":0}', { t: 'keys', buttons: 0 }],
    ['{"t":"started","game":4294967295}', { t: 'started', game: 4294967295 }],
    ['{"t":"start"}', { t: 'start' }],
    ['{"t":"end","extra":1}', { t: 'end' }],
    ['{"t":"leave"}', { t: 'leave' }],
    // Exactly the bound.
    [JSON.stringify({ t: 'end', pad: 'x'.repeat(CONTROL_BYTES - 20) }), { t: 'end' }],
  ];
  test('takes what the protocol says, with only its own fields', () => {
    for (const [text, expected] of good) assert.deepEqual(readControl(text), expected, text.slice(0, 40));
  });

  const bad = [
    // wrong type
    [42, 'not text'],
    [new ArrayBuffer(4), 'not text'],
    ['{"t":"pings","at":1}', 'unknown type'],
    ['{"t":"remote_buttons"}', 'unknown type'],
    ['{"type":"ping","at":1}', 'unknown type'],
    ['[1,2]', 'not an object'],
    ['null', 'not an object'],
    ['"ping"', 'not an object'],
    ['{"t":"ping"', 'not JSON'],
    ['', 'not JSON'],
    // too long: one byte over, in bytes not characters
    [JSON.stringify({ t: 'end', pad: 'x'.repeat(CONTROL_BYTES - 19) }), 'too long'],
    [JSON.stringify({ t: 'end', pad: '\u00e9'.repeat(120) }), 'too long'],
    ['{"t":"end"}' + ' '.repeat(1 << 20), 'too long'],
    // out of range
    ['{"t":"ping","at":"1"}', 'bad at'],
    ['{"t":"ping"}', 'bad at'],
    ['{"t":"ping","at":1e999}', 'bad at'],
    ['{"t":"keys","buttons":1}', 'bad buttons'],            // A: not the guest's
    [JSON.stringify({ t: 'keys', buttons: BUTTON_X | 1 << 13 }), 'bad buttons'],
    ['{"t":"keys","buttons":-16384}', 'bad buttons'],
    ['{"t":"keys","buttons":16384.5}', 'bad buttons'],
    [JSON.stringify({ t: 'keys', buttons: 2 ** 32 + BUTTON_X }), 'bad buttons'],  // past 32 bits
    ['{"t":"keys","buttons":"16384"}', 'bad buttons'],
    ['{"t":"keys"}', 'bad buttons'],
    ['{"t":"started","game":0}', 'bad game'],
    ['{"t":"started","game":4294967296}', 'bad game'],
    ['{"t":"started","game":1.5}', 'bad game'],
  ];
  test('drops the rest, saying why', () => {
    for (const [text, reason] of bad) {
      const why = {};
      assert.equal(readControl(text, why), null, String(text).slice(0, 40));
      assert.equal(why.why, reason, String(text).slice(0, 40));
    }
  });
});

describe('the pictures channel\'s reader', () => {
  test('a picture newer than the newest: a later number, or a later game', () => {
    assert.deepEqual(readPicture(picture(1, 1), null), { game: 1, number: 1 });
    assert.deepEqual(readPicture(picture(1, 8), { game: 1, number: 7 }), { game: 1, number: 8 });
    assert.deepEqual(readPicture(picture(2, 1), { game: 1, number: 9000 }), { game: 2, number: 1 });
    assert.deepEqual(readPicture(picture(1, 0xFFFFFFFF), { game: 1, number: 1 }), { game: 1, number: 0xFFFFFFFF });
  });

  const bad = [
    ['{"number":3}', null, 'not binary'],
    [new Uint8Array(PICTURE_BYTES), null, 'not binary'],          // a view, not the channel's ArrayBuffer
    [picture(1, 1, { length: PICTURE_BYTES - 1 }), null, 'wrong length'],
    [picture(1, 1, { length: PICTURE_BYTES + 1 }), null, 'wrong length'],
    [new ArrayBuffer(0), null, 'wrong length'],
    [picture(1, 1, { version: 2 }), null, 'wrong version'],
    [picture(1, 1, { version: 0 }), null, 'wrong version'],
    [picture(0, 1), null, 'out of range'],
    [picture(1, 0), null, 'out of range'],
    [picture(1, 7), { game: 1, number: 7 }, 'again'],              // the host's standing picture, sent again
    [picture(1, 6), { game: 1, number: 7 }, 'going back'],
    [picture(1, 0xFFFFFFFF), { game: 2, number: 1 }, 'going back'], // an earlier game
  ];
  test('drops the rest, saying why', () => {
    for (const [data, newest, reason] of bad) {
      const why = {};
      assert.equal(readPicture(data, newest, why), null, reason);
      assert.equal(why.why, reason);
    }
  });
});

describe('the rendezvous\'s reader', () => {
  const offer = { description: { type: 'offer', sdp: 'v=0\r\n' } };
  const candidate = { candidate: { candidate: 'candidate:1 1 udp 1 127.0.0.1 9 typ host', sdpMid: '0', sdpMLineIndex: 0 } };
  test('takes rooms, peers, signals and the end', () => {
    assert.deepEqual(readServer(JSON.stringify({ type: 'room', room: TOKEN, seat: SEAT, role: 'guest' })),
      { type: 'room', room: TOKEN, seat: SEAT, role: 'guest' });
    assert.deepEqual(readServer('{"type":"peer","present":false}'), { type: 'peer', present: false });
    assert.deepEqual(readServer(JSON.stringify({ type: 'signal', data: offer })), { type: 'signal', data: offer });
    assert.deepEqual(readServer(JSON.stringify({ type: 'signal', data: candidate })), { type: 'signal', data: candidate });
    assert.deepEqual(readServer('{"type":"signal","data":{"candidate":null}}'), { type: 'signal', data: { candidate: null } });
    assert.deepEqual(readServer('{"type":"ended"}'), { type: 'ended' });
  });

  const bad = [
    [JSON.stringify({ type: 'room', room: TOKEN.slice(1), seat: SEAT, role: 'host' }), 'bad room'],
    [JSON.stringify({ type: 'room', room: TOKEN, seat: SEAT + '=', role: 'host' }), 'bad room'],
    [JSON.stringify({ type: 'room', room: TOKEN, seat: SEAT, role: 'owner' }), 'bad room'],
    ['{"type":"peer","present":"yes"}', 'bad peer'],
    ['{"type":"signal","data":{"description":{"type":"pranswer","sdp":""}}}', 'bad description'],
    ['{"type":"signal","data":{"description":{"type":"offer","sdp":7}}}', 'bad description'],
    ['{"type":"signal","data":{"candidate":{"candidate":1}}}', 'bad candidate'],
    ['{"type":"signal","data":{"candidate":{"candidate":"","sdpMLineIndex":-1}}}', 'bad candidate'],
    ['{"type":"signal","data":{}}', 'bad signal'],
    ['{"type":"signal","data":"offer"}', 'bad signal'],
    ['{"type":"welcome"}', 'unknown type'],
    ['{"type":"signal","data":{"description":{"type":"offer","sdp":"' + 'x'.repeat(SERVER_BYTES) + '"}}}', 'too long'],
    ['not json', 'not JSON'],
  ];
  test('drops the rest, saying why', () => {
    for (const [text, reason] of bad) {
      const why = {};
      assert.equal(readServer(text, why), null, text.slice(0, 60));
      assert.equal(why.why, reason, text.slice(0, 60));
    }
  });
});

// --- One side of a session, on a clock of the test's own -------------------------

function clock() {
  const timers = [];
  const c = {
    t: 1000,
    now: () => c.t,
    every: (ms, fn) => {
      const timer = { ms, fn, next: c.t + ms, on: true };
      timers.push(timer);
      return () => { timer.on = false; };
    },
    // Moves time on by `ms`, running each timer as it falls due.
    advance(ms) {
      const end = c.t + ms;
      for (;;) {
        const due = timers.filter((t) => t.on && t.next <= end).sort((a, b) => a.next - b.next)[0];
        if (!due) break;
        c.t = due.next;
        due.next += due.ms;
        due.fn();
      }
      c.t = end;
    },
  };
  return c;
}

// A session of `role` with its channels open, recording what it sends and
// what it asks of the page.
function session(role, options = {}) {
  const c = clock();
  const log = { control: [], pictures: [], buttons: [], started: [], ended: [], shown: [], left: [] };
  const s = new Session({
    role, clock: c, ...options,
    hooks: {
      startGame: (g) => log.started.push(g),
      endGame: (why) => log.ended.push(why),
      remoteButtons: (b) => log.buttons.push(b),
      showPicture: (data) => { log.shown.push(new DataView(data).getUint32(8, true)); return options.refuse ? false : true; },
      left: (why) => log.left.push(why),
    },
  });
  s.attach({
    control: (text) => { log.control.push(JSON.parse(text)); return true; },
    picture: (bytes) => { log.pictures.push(bytes); return true; },
  });
  return { s, c, log, sent: (t) => log.control.filter((m) => m.t === t) };
}

const keys = (buttons) => JSON.stringify({ t: 'keys', buttons });

describe('a session', () => {
  test('host: the guest\'s buttons reach the game only while it plays; a stall releases them within 500 ms', () => {
    const { s, c, log } = session('host');
    s.onControl(keys(BUTTON_X));
    assert.deepEqual(log.buttons, [], 'no game: no buttons');
    s.start();
    assert.deepEqual(log.started, [1]);
    s.gameReady();
    s.onControl(keys(BUTTON_X));
    assert.deepEqual(log.buttons, [BUTTON_X]);
    // The guest goes silent: its button is let go past 300 ms, by 500.
    c.advance(TIMES.release);
    assert.deepEqual(log.buttons, [BUTTON_X], 'held up to the release time');
    c.advance(200);
    assert.deepEqual(log.buttons, [BUTTON_X, 0], 'released within 500 ms');
    assert.equal(s.stalled, false);
    c.advance(TIMES.stall - TIMES.release);
    assert.equal(s.stalled, true, 'past 1 s: reconnecting');
    // Back: play goes on, the next keys hold the button again.
    s.onControl(keys(BUTTON_X));
    assert.equal(s.stalled, false);
    assert.deepEqual(log.buttons, [BUTTON_X, 0, BUTTON_X]);
    // Silent past 10 s: the game ends, the session too.
    c.advance(TIMES.lost + TIMES.ping);
    assert.deepEqual(log.ended, ['lost']);
    assert.deepEqual(log.left, ['lost']);
    assert.equal(log.buttons.at(-1), 0);
  });

  test('host: a guest can only move its bat and end the game', () => {
    const { s, log, sent } = session('host');
    const ends = sent('end').length;  // the one that tells a page back from a reload where the room stands
    s.start();
    s.gameReady();
    const dropped = s.dropped.control || 0;
    for (const text of [keys(1), keys(1 << 9), '{"t":"started","game":9}', '{"t":"keys","buttons":"x"}']) s.onControl(text);
    assert.equal(s.dropped.control, dropped + 4, 'each counted');
    assert.deepEqual(log.buttons, [], 'nothing reached the game');
    s.onControl(keys(BUTTON_Y));
    s.onControl('{"t":"start"}');
    assert.deepEqual(log.started, [1], 'a start while playing starts nothing');
    s.onControl(keys(BUTTON_START));
    assert.deepEqual(log.ended, ['friend'], 'Start ends the game');
    assert.deepEqual(log.buttons, [BUTTON_Y, 0]);
    s.gameEnded();
    assert.equal(sent('end').length, ends, 'the guest ended it: no end back');
    // The next game is the guest's to ask for, and counts on.
    s.onControl('{"t":"start"}');
    assert.deepEqual(log.started, [1, 2]);
    s.gameReady();
    assert.deepEqual(sent('started').map((m) => m.game), [1, 2], 'each game told once running');
    s.gameEnded();
    assert.equal(sent('end').length, ends + 1, 'ended here: the guest hears');
  });

  test('guest: pictures never go backwards, old games\' are dropped, a refused one is counted', () => {
    const { s, log } = session('guest');
    s.onPicture(picture(1, 5));          // before its game started: kept
    s.onControl('{"t":"started","game":1}');
    assert.deepEqual(log.started, [1]);
    s.gameReady();
    assert.deepEqual(log.shown, [5], 'the kept one shown once ready');
    for (const n of [4, 5, 7, 7, 6, 8]) s.onPicture(picture(1, n));
    assert.deepEqual(log.shown, [5, 7, 8]);
    assert.equal(s.dropped.why['pictures: going back'], 2, 'older ones counted (4, 6)');
    assert.equal(s.dropped.why['pictures: again'], undefined, 'the newest sent again is no fault');
    s.onControl('{"t":"end"}');
    assert.deepEqual(log.ended, ['friend']);
    s.gameEnded();
    s.onPicture(picture(1, 9));          // a late one of the ended game
    s.onControl('{"t":"started","game":1}');
    assert.deepEqual(log.started, [1], 'an ended game does not start again');
    s.onControl('{"t":"started","game":2}');
    s.gameReady();
    s.onPicture(picture(1, 10));
    s.onPicture(picture(2, 1));
    assert.deepEqual(log.shown, [5, 7, 8, 1]);
    s.onPicture(picture(2, 2, { length: 12 }));
    assert.equal(s.dropped.why['pictures: wrong length'], 1);
  });

  test('guest: a picture the game refuses is counted and does not become the newest', () => {
    const { s } = session('guest', { refuse: true });
    s.onControl('{"t":"started","game":1}');
    s.gameReady();
    s.onPicture(picture(1, 3));
    assert.equal(s.dropped.why['pictures: out of range'], 1);
    assert.deepEqual(s.newest, { game: 1, number: 0 });
  });

  test('guest: buttons sent on each change and with each ping, none while no game runs; Start ends', () => {
    const { s, c, sent } = session('guest');
    s.setButtons(BUTTON_X);
    c.advance(TIMES.ping);
    assert.ok(sent('keys').every((m) => m.buttons === 0), 'no game: none held');
    s.onControl('{"t":"started","game":1}');
    s.gameReady();
    s.setButtons(BUTTON_X);
    s.setButtons(BUTTON_X);
    const before = sent('keys').length;
    assert.equal(sent('keys').at(-1).buttons, BUTTON_X);
    c.advance(TIMES.ping * 3);
    assert.equal(sent('keys').length, before + 3, 'again with every ping');
    assert.equal(sent('ping').length >= 4, true);
    s.setButtons(0);
    assert.equal(sent('keys').at(-1).buttons, 0);
  });

  test('the round trip is the newest pong\'s; a pong from the future is dropped', () => {
    const { s, c } = session('guest');
    c.advance(TIMES.ping);
    s.onControl(JSON.stringify({ t: 'pong', at: c.t - 7 }));
    assert.equal(s.rtt, 7);
    s.onControl(JSON.stringify({ t: 'pong', at: c.t + 50 }));
    assert.equal(s.rtt, 7);
    assert.equal(s.dropped.why['control: bad at'], 1);
  });

  test('a friend\'s leave ends the game and the session; nothing is sent after', () => {
    const { s, log } = session('guest');
    s.onControl('{"t":"started","game":3}');
    s.onControl('{"t":"leave"}');
    assert.deepEqual(log.ended, ['left']);
    assert.deepEqual(log.left, ['left']);
    const sent = log.control.length;
    s.onControl('{"t":"ping","at":1}');
    assert.equal(log.control.length, sent);
  });
});

// Random and mutated messages through the page's readers and through both
// sides of a session, from a seed (printed, so a failing run is made again
// as it was). A short run here; a longer one by hand:
//   VOLAMO_FUZZ_COUNT=1000000 VOLAMO_FUZZ_SEED=N node --test web/tests/online-messages.test.mjs
// Nothing may throw; what a reader takes must read back as itself; the host's
// game may be handed no button but the guest's own; the guest shows no
// picture older than one it showed.
test('seeded fuzz: the page\'s readers and a session under random and mutated messages', (t) => {
  const seed = Number(process.env.VOLAMO_FUZZ_SEED) || randomInt(1, 2 ** 31);
  const count = Number(process.env.VOLAMO_FUZZ_COUNT) || 20000;
  t.diagnostic(`seed ${seed} (VOLAMO_FUZZ_SEED=${seed} to run it again)`);
  const g = generator(seed);
  const CONTROL = ['{"t":"ping","at":5}', '{"t":"pong","at":1.5}', keys(BUTTON_X), keys(BUTTON_Y | BUTTON_START),
    '{"t":"start"}', '{"t":"started","game":2}', '{"t":"end"}', '{"t":"leave"}'];
  const SERVER = [`{"type":"room","room":"${TOKEN}","seat":"${SEAT}","role":"host"}`, '{"type":"peer","present":true}',
    '{"type":"ended"}', '{"type":"signal","data":{"candidate":null}}',
    '{"type":"signal","data":{"description":{"type":"offer","sdp":"v=0"}}}'];
  const ODD = [null, undefined, 0, -1, 1e308, NaN, '', '{}', '[]', 'null', '"x"', true, {}, [], 2 ** 32, '\u0000',
    '{"t":"keys","buttons":1e400}', '{"t":"__proto__"}', '{"__proto__":{"t":"start"}}'];
  // A text with some characters replaced, cut or repeated.
  const mutateText = (text) => {
    const chars = [...text];
    for (let i = g.below(4); i >= 0; --i) {
      const at = g.below(chars.length + 1);
      switch (g.below(4)) {
        case 0: chars.splice(at, 1); break;
        case 1: chars.splice(at, 0, String.fromCharCode(g.below(128))); break;
        case 2: chars.splice(at, 0, ...chars.slice(0, g.below(400))); break;
        default: chars[at] = g.pick(['"', '}', '{', ',', ':', '0', '-', 'e', '9', '\\', 'é', '\u{1F600}']);
      }
    }
    return chars.join('');
  };
  const mutateBytes = (data) => {
    const length = g.chance(0.8) ? data.byteLength : g.below(PICTURE_BYTES * 2);
    const out = new Uint8Array(length);
    out.set(new Uint8Array(data).subarray(0, length));
    for (let i = g.below(4); i >= 0 && length; --i) out[g.below(length)] = g.below(256);
    return out.buffer;
  };
  const text = (valid) => (g.chance(0.1) ? g.pick(ODD) : g.chance(0.2) ? g.pick(valid) : mutateText(g.pick(valid)));
  // Numbers mostly growing, as a host sends them, some older, some of other games.
  const bytes = (i) => (g.chance(0.05) ? g.pick(ODD) : mutateBytes(picture(1 + (g.chance(0.05) ? g.below(3) : 0), Math.max(0, (i >> 2) + g.below(40) - 20))));

  const host = session('host'), guest = session('guest');
  host.s.start();
  host.s.gameReady();
  guest.s.onControl('{"t":"started","game":1}');
  guest.s.gameReady();
  let newest = null;
  for (let i = 0; i < count; ++i) {
    const c = text(CONTROL), r = text(SERVER), p = bytes(i);
    const read = readControl(c);
    if (read) assert.deepEqual(readControl(JSON.stringify(read)), read, `control ${JSON.stringify(c)}`);
    if (read && read.t === 'keys') assert.equal(read.buttons & ~(BUTTON_X | BUTTON_Y | BUTTON_START), 0);
    const server = readServer(r);
    if (server) assert.deepEqual(readServer(JSON.stringify(server)), server, `server ${JSON.stringify(r)}`);
    const shown = readPicture(p, newest);
    if (shown) {
      assert.ok(shown.game >= 1 && shown.number >= 1);
      newest = shown;
    }
    // Only messages that do not end the session, so the run goes on.
    if (!read || (read.t !== 'leave' && read.t !== 'end')) {
      host.s.onControl(c);
      guest.s.onControl(c);
    }
    guest.s.onPicture(p);
    host.s.onPicture(p);
    if (g.chance(0.01)) { host.c.advance(g.below(400)); guest.c.advance(g.below(400)); }
  }
  for (const b of host.log.buttons) assert.equal(b & ~(BUTTON_X | BUTTON_Y | BUTTON_START), 0, `buttons ${b}`);
  for (let i = 1; i < guest.log.shown.length; ++i) assert.ok(guest.log.shown[i] >= guest.log.shown[i - 1], 'never backwards');
  t.diagnostic(`${count} rounds; the host's game was handed ${host.log.buttons.length} button sets, the guest showed ${guest.log.shown.length} pictures`);
});
