// Pads on the prompt. The browser lists gamepads only after a button press
// on one, and says so with a gamepadconnected event; while no game runs the
// page looks for presses itself (SDL reads the pads during a game), a frame
// at a time, but only while a pad is connected and a press can start
// something: an idle page with no pad runs no frame loop. Only a button
// newly pressed counts, so that the Start held to end a game starts no new
// one. In the standard layout the D-pad (12 up, 13 down, 14 left, 15 right)
// picks one or two players; any other button starts.
import { nextFrame, prompting } from './status.js';
import { choose, setInput } from './prompt.js';
import { requestStart } from './instances.js';

const DPAD = { 12: 1, 14: 1, 13: 2, 15: 2 };
let padsDown = new Set();  // "pad:button" of every button down when last looked
const connected = new Set();  // the indexes of the pads the browser has listed
let polling = false;  // a frame callback of the poll is pending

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
function pollPads() {
  const down = padButtonsDown();
  const fresh = [...down].filter((b) => !padsDown.has(b)).map((b) => Number(b.split(':')[1]));
  padsDown = down;
  if (fresh.length) setInput('pads');
  for (const n of fresh) {
    if (DPAD[n]) choose(DPAD[n]); else requestStart();
  }
}

function poll() {
  polling = false;
  if (!connected.size || !prompting()) return;
  pollPads();
  watchPads();
}

// Polls the pads each frame from the next one on, for as long as a pad is
// connected and the prompt shows; called again whenever either may have
// begun (a pad connected, a game ended).
export function watchPads() {
  if (polling || !connected.size) return;
  polling = true;
  nextFrame(poll);
}

// The buttons down now are no new presses (the Start that ended a game may
// still be held, and the pads may not have been looked at since it went down).
export function forgetPresses() {
  padsDown = padButtonsDown();
}

export function installPads() {
  window.addEventListener('gamepadconnected', (event) => {
    connected.add(event.gamepad.index);
    watchPads();
  });
  window.addEventListener('gamepaddisconnected', (event) => {
    connected.delete(event.gamepad.index);
  });
  // Pads this document was shown before its scripts ran.
  if (navigator.getGamepads) {
    for (const pad of navigator.getGamepads()) if (pad) connected.add(pad.index);
  }
  watchPads();
}
