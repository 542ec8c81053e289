// Pads on the prompt. The browser lists gamepads only after a button press
// on one; while no game runs the page looks for presses itself (SDL reads
// the pads during a game). Only a button newly pressed counts, so that the
// Start held to end a game starts no new one. In the standard layout the
// D-pad (12 up, 13 down, 14 left, 15 right) picks one or two players; any
// other button starts.
import { prompting } from './status.js';
import { choose, setInput } from './prompt.js';
import { requestStart } from './instances.js';

const DPAD = { 12: 1, 14: 1, 13: 2, 15: 2 };
let padsDown = new Set();  // "pad:button" of every button down when last looked

function padButtonsDown() {
  const down = new Set();
  if (!navigator.getGamepads) return down;
  for (const pad of navigator.getGamepads()) {
    if (!pad) continue;
    pad.buttons.forEach((button, n) => { if (button.pressed) down.add(pad.index + ':' + n); });
  }
  return down;
}

// Looks at the pads once: a button newly down picks or starts.
export function pollPads() {
  if (!prompting()) return;
  const down = padButtonsDown();
  const fresh = [...down].filter((b) => !padsDown.has(b)).map((b) => Number(b.split(':')[1]));
  padsDown = down;
  if (fresh.length) setInput('pads');
  for (const n of fresh) {
    if (DPAD[n]) choose(DPAD[n]); else requestStart();
  }
}

// The buttons down now are no new presses (the Start that ended a game may
// still be held, and the pads may not have been looked at since it went down).
export function forgetPresses() {
  padsDown = padButtonsDown();
}
