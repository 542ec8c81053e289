// Touch steering. Each side of the screen, black bars included, is one bat's
// (with one player, all of it is the player's, the left bat). A finger held
// there names a row of the court; the page holds that bat's up or down key
// until the bat's centre, as the game last drew it, reaches the row, then
// lets go. The latest finger on a side decides; lifting it stops the bat.
// It steers after each frame the game draws and each animation frame, the
// latter only while a finger is held or a key still held for one.
import { HEIGHT, nextFrame, prompting, volamo } from './status.js';
import { box, portrait } from './layout.js';
import { KEYS, sendKey } from './keys.js';
import { setInput } from './prompt.js';
import { current, requestStart } from './instances.js';

const sides = [
  { up: KEYS.leftUp, down: KEYS.leftDown, row: null, held: 0 },
  { up: KEYS.rightUp, down: KEYS.rightDown, row: null, held: 0 },
];
const touchOrder = new Map();  // touch identifier -> when it went down
let touchCount = 0;
// The bat whose zone is the whole screen (0 left, 1 right), or null for
// the zones of one player (the left, everywhere) or two (a side each).
// Online play sets it: each page's own player has the whole screen.
let wholeScreen = null;
export function giveWholeScreen(side) { wholeScreen = side; }
// A finger is down, or a key still held by one: steer() has work.
export let steering = false;
let stepping = false;  // a frame callback of the steering is pending

// The court row at a finger's height: the picture's own row over its
// height; in portrait the space below the picture stands for the court.
function rowAt(y) {
  const below = box.top + box.height;
  let row;
  if (portrait() && y >= below && window.innerHeight > below) {
    row = (y - below) / (window.innerHeight - below) * HEIGHT;
  } else {
    row = (y - box.top) / box.height * HEIGHT;
  }
  return Math.min(HEIGHT - 1, Math.max(0, Math.floor(row)));
}

// Holds a side's key for `direction` (-1 up, 1 down, 0 none).
function hold(side, direction) {
  if (side.held === direction) return;
  if (side.held) sendKey('keyup', side.held < 0 ? side.up : side.down);
  side.held = direction;
  if (direction) sendKey('keydown', direction < 0 ? side.up : side.down);
}

// Within this many rows of its finger a bat that stands stays standing.
const SLACK = 2;
// Presses or lets go of each side's keys for where its bat now is.
export function steer() {
  const game = volamo.state === 'playing' ? current : null;
  steering = false;
  sides.forEach((side, index) => {
    const centre = game && side.row !== null ? game._volamo_bat_centre(index) : -1;
    let direction = 0;
    if (centre >= 0) {
      const gap = side.row - centre;
      // Moving: on until the row is reached. Standing: off once it is
      // more than the slack away.
      if (side.held ? Math.sign(gap) === side.held : Math.abs(gap) > SLACK) direction = Math.sign(gap);
    }
    hold(side, direction);
    if (side.row !== null || side.held) steering = true;
  });
  if (steering && !stepping) {
    stepping = true;
    nextFrame(step);
  }
}

// Steering a frame at a time, beside the game's own frames (after each of
// which it steers too), for as long as it has work.
function step() {
  stepping = false;
  if (steering) steer();
}

function onTouch(event) {
  // The page's buttons take their taps as clicks.
  if (event.target instanceof Element && event.target.closest('button')) return;
  event.preventDefault();
  setInput('touch');
  for (const touch of event.changedTouches) {
    if (event.type === 'touchstart') touchOrder.set(touch.identifier, ++touchCount);
    else if (event.type !== 'touchmove') touchOrder.delete(touch.identifier);
  }
  if (event.type === 'touchstart' && prompting()) {
    requestStart();
    return;
  }
  const latest = [null, null], when = [0, 0];
  for (const touch of event.touches) {
    const side = wholeScreen !== null ? wholeScreen
      : volamo.players === 1 || touch.clientX < window.innerWidth / 2 ? 0 : 1;
    const order = touchOrder.get(touch.identifier) || 0;
    if (order >= when[side]) { when[side] = order; latest[side] = rowAt(touch.clientY); }
  }
  sides.forEach((side, index) => { side.row = latest[index]; });
  steer();
}

// Forgets every finger, without a key event (a game's end, or its start).
export function releaseFingers() {
  touchOrder.clear();
  for (const side of sides) { side.row = null; side.held = 0; }
  steering = false;
}

// Lets go of every key a finger holds.
export function letGo() {
  for (const side of sides) hold(side, 0);
}

export function installTouch() {
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    document.addEventListener(type, onTouch, { passive: false });
  }
}
