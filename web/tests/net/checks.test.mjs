// The network cases' own judgements on small fixtures, without a browser:
// what counts as a picture going back, as the bat's last step, and as a
// pass rate.
//   node --test web/tests/net/checks.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { lastMove } from './online.mjs';
import { backwards, passRate } from './watch.mjs';

const f = (t, n, r = 100, g = 1) => ({ t, g, n, l: 100, r });

test('pictures going backwards: an older number after a newer one of the same game instance', () => {
  const cases = [
    { name: 'in order', frames: [f(0, 1), f(1, 2), f(2, 2), f(3, 5)], back: 0 },
    { name: 'one back', frames: [f(0, 1), f(1, 3), f(2, 2), f(3, 4)], back: 1 },
    { name: 'back past a frame of no picture', frames: [f(0, 5), f(1, 0), f(2, 4)], back: 1 },
    { name: 'the game ended under the last frame', frames: [f(0, 94), f(1, 0)], back: 0 },
    { name: 'a new game starts again from 1', frames: [f(0, 90), f(1, 1, 100, 2)], back: 0 },
  ];
  for (const c of cases) assert.equal(backwards(c.frames).length, c.back, c.name);
});

test('the right bat\'s last step: small moves up to a time; a new serve\'s jump is no step', () => {
  const cases = [
    { name: 'standing', frames: [f(0, 1, 100), f(10, 2, 100), f(20, 3, 100)], until: Infinity, at: 0 },
    { name: 'steps, then stands', frames: [f(0, 1, 100), f(10, 2, 108), f(20, 3, 116), f(30, 4, 116)], until: Infinity, at: 20 },
    { name: 'a step after the watch is not seen', frames: [f(0, 1, 100), f(10, 2, 108), f(50, 3, 116)], until: 40, at: 10 },
    { name: 'back to the middle at a serve', frames: [f(0, 1, 40), f(10, 2, 130)], until: Infinity, at: 0 },
    { name: 'not drawn', frames: [f(0, 1, -1), f(10, 2, 100)], until: Infinity, at: 0 },
  ];
  for (const c of cases) assert.equal(lastMove(c.frames, c.until), c.at, c.name);
});

test('a pass rate leaves the pauses after points out of the time', () => {
  const from = { passes: 100, pausedMs: 0, at: 1000 };
  assert.equal(passRate(from, { passes: 300, pausedMs: 0, at: 2000 }), 200);
  assert.equal(passRate(from, { passes: 300, pausedMs: 2000, at: 4000 }), 200);
});
