// The games: each a new instance of the compiled program (as the desktop
// game is a new process each time), made on a start, its frames counted as
// it draws them, and let go when it ends, whichever way.
import { volamo } from './status.js';
import { canvas, freshCanvas, putImageData, showDimmed } from './layout.js';
import { putChanged } from './changed.js';
import { compiled, packageData, wantStart } from './loading.js';
import { choose, fail, render, say } from './prompt.js';
import { letGo, releaseFingers, steer, steering } from './touch.js';
import { forgetPresses, watchPads } from './pads.js';

// The instance of the game now running (its Module), or null.
export let current = null;
// The game's last frame, shown under the prompt after it.
export let lastImage = null;
// Online play's hold on the games while it is chosen (online.js), or null:
//   requestStart()   a start asked for on the prompt (online play decides)
//   env()            what each game's environment gets besides the page's
//   started(module)  a game's runtime is up; frame(module): it drew a
//   picture (called in a microtask after the frame); ended(status): it ended
let online = null;
export function setOnline(hooks) { online = hooks; }
// The listeners the running game's runtime has added to the page and not
// yet taken away.
let leftovers = null;

const addListener = EventTarget.prototype.addEventListener;
const removeListener = EventTarget.prototype.removeEventListener;
const captures = (options) => (typeof options === 'boolean' ? options : !!(options && options.capture));
// Only listeners whose caller is the game's runtime are the game's.
const fromRuntime = () => /\/volamo\.js/.test(new Error().stack || '');
function trackListeners() {
  leftovers = [];
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (listener && fromRuntime()) leftovers.push({ target: this, type, listener, capture: captures(options) });
    return addListener.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    const capture = captures(options);
    const at = leftovers.findIndex((l) => l.target === this && l.type === type && l.listener === listener &&
      l.capture === capture);
    if (at >= 0) leftovers.splice(at, 1);
    return removeListener.call(this, type, listener, options);
  };
}

// SDL draws each frame with one putImageData on the canvas's 2D context:
// the page counts the game's frames there and steers between passes.
export function watchFrames() {
  CanvasRenderingContext2D.prototype.putImageData = function (image) {
    // The game's whole picture goes to the canvas only where it changed.
    if (this.canvas === canvas && current && arguments.length === 3) putChanged(this, image, arguments[1], arguments[2]);
    else putImageData.apply(this, arguments);
    if (this.canvas === canvas && current) {
      lastImage = image;
      volamo.frames += 1;
      // The bats are steered between passes, not inside SDL's drawing.
      if (steering) queueMicrotask(steer);
      if (online) {
        const module = current;
        queueMicrotask(() => { if (online && module === current) online.frame(module); });
      }
      if (volamo.onFrame) volamo.onFrame(this);
    }
  };
}

// A start asked for on the prompt, with the number of players if it names
// one; while the files still load, the game starts once they are here.
export function requestStart(players) {
  if (online) return online.requestStart();
  if (players) choose(players);
  if (volamo.state === 'loading') {
    wantStart();
    render();
  } else if (volamo.state === 'idle' || volamo.state === 'over') {
    begin();
  }
}

// Lets the instance go, whichever way it ended: what its runtime left
// listening goes, the page drops its reference, and the next game gets a
// canvas of its own. The last frame stays under the prompt.
function release() {
  EventTarget.prototype.addEventListener = addListener;
  EventTarget.prototype.removeEventListener = removeListener;
  for (const l of leftovers || []) removeListener.call(l.target, l.type, l.listener, l.capture);
  leftovers = null;
  current = null;
  letGo();
  releaseFingers();
  freshCanvas();
  showDimmed(lastImage);
  // The pad button that ended the game may still be held: it is no new press.
  forgetPresses();
  // The prompt comes back (or the page fails): pads are looked at again.
  watchPads();
}

// Starts a game; its instance is made in the next task.
export function begin() {
  volamo.state = 'starting';
  say('starting');
  render();
  releaseFingers();
  window.focus();
  canvas.focus();
  // The instance is made once the key, tap or click that asked for it has
  // been dispatched whole: a runtime made within it would add its own
  // listeners in time to take the same event (Return would end the game
  // it has just started).
  setTimeout(instantiate, 0);
}

function instantiate() {
  canvas.classList.remove('dim');
  const players = volamo.players;
  trackListeners();
  const module = current = {
    canvas: canvas,
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled),
        (error) => { if (module === current) { release(); fail('The game could not start: ' + error); } });
      return {};
    },
    // A copy of the preloaded files for each game: its file system owns it.
    getPreloadedPackage: () => packageData.slice(0),
    preRun: [(m) => {
      // The desktop pad layer reads pads in SDL 2's game-controller layout.
      m.ENV.SDL12COMPAT_USE_GAME_CONTROLLERS = '1';
      // One canvas pixel per game pixel at every device pixel ratio: the
      // page scales the picture itself.
      m.ENV.SDL12COMPAT_HIGHDPI = '0';
      // One player: the computer plays the right bat.
      if (players === 1 && !online) m.ENV.VOLAMO_COMPUTER = 'right';
      Object.assign(m.ENV, online?.env());
    }],
    onRuntimeInitialized: () => {
      volamo.state = 'playing';
      volamo.games += 1;
      render();
      online?.started(module);
    },
    onExit: (status) => {
      if (module !== current) return;
      release();
      if (status === 0) {
        volamo.state = 'over';
        render();
      } else {
        fail('The game could not start (status ' + status + ').');
      }
      online?.ended(status);
    },
    onAbort: (what) => {
      if (module !== current) return;
      release();
      fail('The game stopped: ' + what);
      online?.ended(-1);
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
  };
  createVolamo(module).catch((error) => {
    if (module !== current) return;
    release();
    fail('The game could not start: ' + error);
  });
}
