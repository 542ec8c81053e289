// What the network cases and their benchmark watch inside a page, put in
// before the page's own scripts (installWatch): window.__net with
//   frames   one record a frame the game draws, made once the pass that
//            drew it has given the page back its thread: {t (performance.now(),
//            ms, at the drawing), g (the game's instance, from 1 in the
//            page), n (the number of the picture on the screen), l, r (the
//            rows of the left and the right bat's centre, -1 while not
//            drawn)}; the newest FRAMES_KEPT
//   passes   the game's passes (its 5 ms sleep, as web/bench/passrate.mjs
//            counts them), `pausedMs` the time in the 2 s pauses after a
//            point, `firstPass` and `lastPass` their times; `pauses` each
//            pause's {from, to} in epoch ms (to: Infinity while it lasts)
//   keys     {t, code, type} of each key event the page is given
// The game's own exports (bat rows, picture numbers) are read from its
// Module, taken as the page makes each game's instance.
const FRAMES_KEPT = 50000;
const PASS_MS = 5;      // the game's sleep a pass (game/Game.h)
const PAUSE_MS = 2000;  // its pause after a point

function watchInPage(kept, passMs, pauseMs) {
  const net = window.__net = { frames: [], passes: 0, pausedMs: 0, firstPass: 0, lastPass: 0, keys: [], module: null,
    instances: 0, pauses: [] };
  // The page makes each game's instance with the global createVolamo(Module)
  // of volamo.js: the watcher takes each Module on its way in.
  let factory;
  Object.defineProperty(window, 'createVolamo', {
    configurable: true,
    get: () => factory && ((module, ...rest) => {
      net.module = module;
      net.instances += 1;
      return factory(module, ...rest);
    }),
    set: (value) => { factory = value; },
  });
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = putImageData.apply(this, args);
    const e = net.module;
    if (this.canvas.id === 'canvas' && e && e._volamo_bat_centre) {
      const t = performance.now();
      const g = net.instances;
      queueMicrotask(() => {
        if (e !== net.module) return;  // a game that has ended since
        net.frames.push({ t, g, n: e._volamo_shown_picture ? e._volamo_shown_picture() : 0,
          l: e._volamo_bat_centre(0), r: e._volamo_bat_centre(1) });
        if (net.frames.length > kept) net.frames.splice(0, net.frames.length - kept);
      });
    }
    return result;
  };
  const setTimeout = window.setTimeout;
  window.setTimeout = function (callback, ms, ...rest) {
    if (ms === passMs) {
      net.lastPass = performance.now();
      if (!net.passes) net.firstPass = net.lastPass;
      net.passes += 1;
    } else if (ms === pauseMs && typeof callback === 'function') {
      const before = performance.now();
      const pause = { from: performance.timeOrigin + before, to: Infinity };
      net.pauses.push(pause);
      const wrapped = callback;
      callback = function (...a) {
        net.pausedMs += performance.now() - before;
        pause.to = performance.timeOrigin + performance.now();
        return wrapped.apply(this, a);
      };
    }
    return setTimeout.call(this, callback, ms, ...rest);
  };
  for (const type of ['keydown', 'keyup']) {
    window.addEventListener(type, (event) => net.keys.push({ t: performance.now(), code: event.code, type }), true);
  }
}

export const installWatch = (page) => page.evaluateOnNewDocument(watchInPage, FRAMES_KEPT, PASS_MS, PAUSE_MS);

// The page's clock now (performance.now(), ms).
export const pageNow = (page) => page.evaluate(() => performance.now());

// The frames drawn after `since` (page ms).
export const framesSince = (page, since = 0) => page.evaluate((s) => window.__net.frames.filter((f) => f.t > s), since);

// The pass counter's reading: { passes, pausedMs, at }.
export const passReading = (page) => page.evaluate(() => ({ passes: window.__net.passes, pausedMs: window.__net.pausedMs,
  at: window.__net.lastPass }));

// Passes a second of play between two readings (the pauses after points
// left out, as in web/bench/passrate.mjs).
export function passRate(from, to) {
  const seconds = (to.at - from.at - (to.pausedMs - from.pausedMs)) / 1000;
  return (to.passes - from.passes) / seconds;
}

// Where the picture numbers of `frames` go back (a later frame of the
// same game's instance showing an older picture): the pairs, none when all
// is well. A frame numbered 0 shows no picture of the game (none yet, or
// the game has ended under it) and is left out.
export function backwards(frames) {
  const found = [];
  const shown = frames.filter((f) => f.n > 0);
  for (let i = 1; i < shown.length; i++) {
    const [a, b] = [shown[i - 1], shown[i]];
    if (a.g === b.g && a.n > b.n) found.push([a, b]);
  }
  return found;
}
