// What the page tells those who watch it (tests, benchmarks): window.volamo,
// and the few facts every part of the page reads.
export const WIDTH = 320, HEIGHT = 240;  // the game's picture, in game pixels
export const $ = (id) => document.getElementById(id);

export const volamo = window.volamo = {
  // loading (fetching and compiling; the prompt shows), idle (ready, the
  // prompt shows), starting, playing, over, failed
  state: 'loading',
  ready: null,      // a promise: the program compiled and its files here
  loaded: 0,        // bytes of volamo.wasm and volamo.data fetched so far
  total: 0,         // their decoded size, 0 while unknown
  frames: 0,        // frames the game has drawn (one per pass that showed a change)
  games: 0,         // games started
  players: 2,       // the choice on the prompt, kept for the next game
  input: 'keys',    // how the page is being played: keys, pads or touch
  onFrame: null,    // called right after each frame the game draws
};

// The page's own frame callback, taken before any game runs (its runtime's
// would be the game's).
export const nextFrame = window.requestAnimationFrame.bind(window);

export const touchCapable = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
if (touchCapable) volamo.input = 'touch';

// The prompt shows (and a key, tap or pad button starts a game).
export const prompting = () => volamo.state === 'loading' || volamo.state === 'idle' || volamo.state === 'over';
