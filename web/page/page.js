// The page around the game. While its start prompt shows it fetches the
// game's files (with a progress bar) and compiles the program; the game starts
// on the first key, click, tap or pad button, as one or two players. It places
// the 320x240 picture at a whole number of device pixels per game pixel, turns
// fingers into the bats' keys, and lets each game's instance go when it ends.
// The game itself (volamo.js, volamo.wasm, volamo.data) is the desktop game
// built for the browser; it reads keys and the Gamepad API through SDL.
'use strict';

(function () {
  const WIDTH = 320, HEIGHT = 240;
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), message = $('message'), text = $('text'), controls = $('controls');
  const again = $('again'), fullscreen = $('fullscreen'), end = $('end');
  const one = $('one'), two = $('two'), loading = $('loading'), progress = $('progress'), bytes = $('bytes');
  const zones = $('zones'), zoneLeft = $('zone-left'), zoneRight = $('zone-right');
  let canvas = $('canvas');
  // The page's own frame callback, taken before any game runs.
  const nextFrame = window.requestAnimationFrame.bind(window);

  // What the page tells those who watch it (tests, benchmarks).
  const volamo = window.volamo = {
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
  const touchCapable = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  if (touchCapable) volamo.input = 'touch';

  // --- The picture -----------------------------------------------------------

  // The picture's box in CSS pixels, as placed by layout().
  let box = { left: 0, top: 0, width: WIDTH, height: HEIGHT };
  // On a touch screen held upright the picture sits at the top and the space
  // below it is where the fingers go.
  const portrait = () => touchCapable && window.innerHeight > window.innerWidth;

  // The largest whole number of device pixels per game pixel that fits, and
  // a place on whole device pixels: centred, or at the top in portrait.
  let laidOutRatio = 0;
  function layout() {
    const ratio = laidOutRatio = window.devicePixelRatio || 1;
    const across = Math.round(window.innerWidth * ratio), down = Math.round(window.innerHeight * ratio);
    const factor = Math.max(1, Math.floor(Math.min(across / WIDTH, down / HEIGHT)));
    const w = WIDTH * factor, h = HEIGHT * factor;  // device pixels
    const left = Math.floor((across - w) / 2), top = portrait() ? 0 : Math.floor((down - h) / 2);
    box = { left: left / ratio, top: top / ratio, width: w / ratio, height: h / ratio };
    for (const element of [canvas, message]) {
      element.style.left = box.left + 'px';
      element.style.top = box.top + 'px';
      element.style.width = box.width + 'px';
      element.style.height = box.height + 'px';
    }
  }
  // A change of device pixel ratio (browser zoom, another screen) need not
  // resize the window: a media query on the present ratio says when it ends.
  function watchRatio() {
    const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    const changed = () => {
      query.removeEventListener('change', changed);
      layout();
      watchRatio();
    };
    query.addEventListener('change', changed);
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  layout();
  watchRatio();

  // SDL draws each frame with one putImageData on the canvas's 2D context.
  const context = CanvasRenderingContext2D.prototype;
  const putImageData = context.putImageData;
  let lastImage = null;
  context.putImageData = function (image) {
    putImageData.apply(this, arguments);
    if (this.canvas === canvas && current) {
      lastImage = image;
      volamo.frames += 1;
      // The bats are steered between passes, not inside SDL's drawing.
      if (steering) queueMicrotask(steer);
      if (volamo.onFrame) volamo.onFrame(this);
    }
  };

  // A picture under the prompt, dimmed: the court before the first game,
  // the last frame after one.
  function showDimmed(image) {
    canvas.width = WIDTH;
    canvas.height = HEIGHT;
    if (image && image.width === WIDTH && image.height === HEIGHT) {
      putImageData.call(canvas.getContext('2d'), image, 0, 0);
    }
    canvas.classList.add('dim');
  }

  // Each game gets a canvas no game has used: SDL leaves its own empty.
  function freshCanvas() {
    const next = document.createElement('canvas');
    next.id = 'canvas';
    next.width = WIDTH;
    next.height = HEIGHT;
    next.tabIndex = -1;
    next.addEventListener('mousedown', () => next.focus());
    canvas.replaceWith(next);
    canvas = next;
    layout();
  }
  canvas.addEventListener('mousedown', () => canvas.focus());

  // The court as a 320x240 image: the 24-bit board found among the game's
  // preloaded files (its BMP header names its size), or null.
  function findBoard(data) {
    const bytes = new Uint8Array(data), view = new DataView(data);
    for (let at = 0; at + 54 <= bytes.length; ++at) {
      if (bytes[at] !== 0x42 || bytes[at + 1] !== 0x4d) continue;  // "BM"
      const offset = view.getUint32(at + 10, true), width = view.getInt32(at + 18, true);
      const height = view.getInt32(at + 22, true), bpp = view.getUint16(at + 28, true);
      const pitch = Math.ceil(WIDTH * 3 / 4) * 4;
      if (width !== WIDTH || Math.abs(height) !== HEIGHT || bpp !== 24 || view.getUint32(at + 30, true) !== 0 ||
          at + offset + pitch * HEIGHT > bytes.length) continue;
      const image = new ImageData(WIDTH, HEIGHT);
      for (let y = 0; y < HEIGHT; ++y) {
        const row = at + offset + (height > 0 ? HEIGHT - 1 - y : y) * pitch;
        for (let x = 0; x < WIDTH; ++x) {
          const s = row + x * 3, d = (y * WIDTH + x) * 4;
          image.data[d] = bytes[s + 2];
          image.data[d + 1] = bytes[s + 1];
          image.data[d + 2] = bytes[s];
          image.data[d + 3] = 255;
        }
      }
      return image;
    }
    return null;
  }

  // --- The prompt ----------------------------------------------------------------

  const CONTROLS = {
    keys: {
      2: 'Left bat: W and S. Right bat: \u2191 and \u2193. Esc or Return ends the game.',
      1: 'Your bat (left): W and S, or \u2191 and \u2193. The computer plays the right. Esc or Return ends the game.',
    },
    pads: {
      2: 'Pad 1 moves the left bat, pad 2 the right: stick or D-pad. Start ends the game.',
      1: 'Your pad moves the left bat: stick or D-pad. The computer plays the right. Start ends the game.',
    },
    touch: {
      2: 'Hold a finger on your side of the screen: your bat goes to its height. \u2715 ends the game.',
      1: 'Hold a finger anywhere: your bat (left) goes to its height. The computer plays the right. \u2715 ends the game.',
    },
  };
  let startWanted = false;  // asked for while the files were still loading

  function kib(n) { return Math.round(n / 1024).toLocaleString('en') + ' KiB'; }

  // Shows what the state, the way of playing and the choice call for.
  function render() {
    const state = volamo.state, touch = volamo.input === 'touch';
    const prompt = state === 'loading' || state === 'idle' || state === 'over';
    message.hidden = !(prompt || state === 'failed' || state === 'starting');
    controls.textContent = CONTROLS[volamo.input][volamo.players];
    controls.hidden = !prompt;
    $('choice').hidden = !prompt;
    one.setAttribute('aria-pressed', String(volamo.players === 1));
    two.setAttribute('aria-pressed', String(volamo.players === 2));
    loading.hidden = prepared || state === 'failed';
    progress.max = volamo.total || 1;
    progress.value = volamo.total ? Math.min(volamo.loaded, volamo.total) : 0;
    if (!volamo.total) progress.removeAttribute('value');
    bytes.textContent = 'loading ' + kib(volamo.loaded) + (volamo.total ? ' of ' + kib(volamo.total) : '');
    again.hidden = state !== 'over';
    end.hidden = state !== 'playing';
    // Before the first game, a touch screen shows where the fingers go.
    zones.hidden = !(touch && volamo.games === 0 && prompt);
    zoneRight.hidden = volamo.players === 1;
    zoneLeft.firstElementChild.textContent = volamo.players === 1 ? 'your bat: hold a finger anywhere'
      : 'left bat: hold a finger here';
    if (state === 'over') {
      text.textContent = touch ? 'Game over. Tap to play again.' : 'Game over. Press a key or a pad button to play again.';
    } else if (prompt) {
      text.textContent = startWanted ? 'starting as soon as the game has loaded'
        : touch ? 'tap to start' : 'press a key or a pad button to start';
    }
  }

  function fail(words) {
    volamo.state = 'failed';
    text.textContent = words;
    render();
  }

  function setInput(way) {
    if (volamo.input === way) return;
    volamo.input = way;
    render();
  }

  function choose(players) {
    volamo.players = players;
    render();
  }

  // --- Ready before the first key: fetch and compile ---------------------------

  let compiled = null;    // the WebAssembly.Module, compiled once
  let packageData = null; // volamo.data as fetched
  let board = null;
  let prepared = false;   // both of them

  // A file's bytes, counting each piece as it arrives.
  async function fetchCounted(name, sizes) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ': ' + response.status);
    const encoded = response.headers.get('Content-Encoding');
    const length = !encoded || encoded === 'identity' ? Number(response.headers.get('Content-Length')) : 0;
    sizes[name] = sizes[name] || length || 0;
    const count = (n) => { volamo.loaded += n; render(); };
    if (!response.body) {
      const whole = await response.arrayBuffer();
      count(whole.byteLength);
      return whole;
    }
    const reader = response.body.getReader(), parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      count(value.length);
    }
    const whole = new Uint8Array(size);
    let at = 0;
    for (const part of parts) { whole.set(part, at); at += part.length; }
    return whole.buffer;
  }

  async function prepare() {
    // The decoded sizes, for the bar: a compressing server sends others.
    const sizes = {};
    const known = fetch('sizes.json').then((r) => (r.ok ? r.json() : {})).catch(() => ({}))
      .then((found) => {
        for (const name of ['volamo.wasm', 'volamo.data']) if (found[name] > 0) sizes[name] = found[name];
        return found;
      });
    const total = () => {
      if (sizes['volamo.wasm'] && sizes['volamo.data']) volamo.total = sizes['volamo.wasm'] + sizes['volamo.data'];
      render();
    };
    known.then(total);
    const [wasm, data] = await Promise.all([
      fetchCounted('volamo.wasm', sizes).then((b) => { total(); return b; }),
      fetchCounted('volamo.data', sizes).then((b) => { total(); return b; }),
    ]);
    await known;
    total();
    compiled = await WebAssembly.compile(wasm);
    packageData = data;
    board = findBoard(data);
    if (!lastImage) showDimmed(board);
    prepared = true;
    if (volamo.state === 'loading') volamo.state = 'idle';
    render();
    if (startWanted) {
      startWanted = false;
      begin();
    }
  }

  // --- Keys --------------------------------------------------------------------

  // Keys the browser would scroll the page with; the game's own keys among them.
  const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Spacebar',
    'PageUp', 'PageDown', 'Home', 'End']);
  // The desktop's fullscreen keys: F11, or Return with Alt. The browser grants
  // fullscreen only inside a key or click handler, so the page takes them
  // itself and the game never sees them (as on the desktop, where the window
  // layer claims them).
  const isFullscreenKey = (event) => event.key === 'F11' || (event.key === 'Enter' && event.altKey);
  const PLAYER_KEYS = { Digit1: 1, Numpad1: 1, Digit2: 2, Numpad2: 2 };
  window.addEventListener('keydown', (event) => {
    if (isFullscreenKey(event)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (SCROLL_KEYS.has(event.key)) event.preventDefault();
    if (!event.isTrusted || event.repeat || event.altKey || event.ctrlKey || event.metaKey) return;
    if (!prompting()) return;
    setInput('keys');
    // Escape ends a game; on the prompt it starts none.
    if (event.key === 'Escape') return;
    requestStart(PLAYER_KEYS[event.code] || PLAYER_KEYS['Digit' + event.key]);
  }, true);
  window.addEventListener('keyup', (event) => {
    if (isFullscreenKey(event)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    if (SCROLL_KEYS.has(event.key)) event.preventDefault();
  }, true);

  // A key as SDL reads it: the page's touch and end button speak through them.
  const KEYS = {
    leftUp: { key: 'w', code: 'KeyW', keyCode: 87 },
    leftDown: { key: 's', code: 'KeyS', keyCode: 83 },
    rightUp: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
    rightDown: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
    escape: { key: 'Escape', code: 'Escape', keyCode: 27 },
  };
  function sendKey(type, keyInfo) {
    const event = new KeyboardEvent(type, { key: keyInfo.key, code: keyInfo.code, bubbles: true, cancelable: true });
    // keyCode cannot be given to the constructor; SDL reads it for the key's symbol.
    Object.defineProperty(event, 'keyCode', { get: () => keyInfo.keyCode });
    Object.defineProperty(event, 'which', { get: () => keyInfo.keyCode });
    window.dispatchEvent(event);
  }

  // --- Touch -------------------------------------------------------------------

  // Each side of the screen, black bars included, is one bat's (with one
  // player, all of it is the player's, the left bat). A finger held there
  // names a row of the court; the page holds that bat's up or down key until
  // the bat's centre, as the game last drew it, reaches the row, then lets go.
  // The latest finger on a side decides; lifting it stops the bat.
  const sides = [
    { up: KEYS.leftUp, down: KEYS.leftDown, row: null, held: 0 },
    { up: KEYS.rightUp, down: KEYS.rightDown, row: null, held: 0 },
  ];
  const touchOrder = new Map();  // touch identifier -> when it went down
  let touchCount = 0;
  let steering = false;          // a finger is down, or a key still held by one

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

  function hold(side, direction) {
    if (side.held === direction) return;
    if (side.held) sendKey('keyup', side.held < 0 ? side.up : side.down);
    side.held = direction;
    if (direction) sendKey('keydown', direction < 0 ? side.up : side.down);
  }

  // Within this many rows of its finger a bat that stands stays standing.
  const SLACK = 2;
  function steer() {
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
      const side = volamo.players === 1 || touch.clientX < window.innerWidth / 2 ? 0 : 1;
      const order = touchOrder.get(touch.identifier) || 0;
      if (order >= when[side]) { when[side] = order; latest[side] = rowAt(touch.clientY); }
    }
    sides.forEach((side, index) => { side.row = latest[index]; });
    steer();
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    document.addEventListener(type, onTouch, { passive: false });
  }

  function releaseFingers() {
    touchOrder.clear();
    for (const side of sides) { side.row = null; side.held = 0; }
    steering = false;
  }

  // --- Pads --------------------------------------------------------------------

  // The browser lists gamepads only after a button press on one; while no
  // game runs the page looks for presses itself. Only a button newly pressed
  // counts, so that the Start held to end a game starts no new one. In the
  // standard layout the D-pad (12 up, 13 down, 14 left, 15 right) picks one
  // or two players; any other button starts.
  const DPAD = { 12: 1, 14: 1, 13: 2, 15: 2 };
  let padsDown = new Set();
  function padButtonsDown() {
    const down = new Set();
    if (!navigator.getGamepads) return down;
    for (const pad of navigator.getGamepads()) {
      if (!pad) continue;
      pad.buttons.forEach((button, n) => { if (button.pressed) down.add(pad.index + ':' + n); });
    }
    return down;
  }
  function watch() {
    if (prompting()) {
      const down = padButtonsDown();
      const fresh = [...down].filter((b) => !padsDown.has(b)).map((b) => Number(b.split(':')[1]));
      padsDown = down;
      if (fresh.length) setInput('pads');
      for (const n of fresh) {
        if (DPAD[n]) choose(DPAD[n]); else requestStart();
      }
    }
    if (steering) steer();
    // Not every browser tells a change of ratio through the media query.
    if ((window.devicePixelRatio || 1) !== laidOutRatio) layout();
    nextFrame(watch);
  }
  nextFrame(watch);

  // --- Starting and ending a game ------------------------------------------------

  const prompting = () => volamo.state === 'loading' || volamo.state === 'idle' || volamo.state === 'over';

  document.addEventListener('mousedown', (event) => {
    if (event.target === canvas || event.target === document.body || event.target === stage ||
        event.target === message || message.contains(event.target) && !event.target.closest('button')) {
      requestStart();
    }
  });
  again.addEventListener('click', () => requestStart());
  one.addEventListener('click', () => requestStart(1));
  two.addEventListener('click', () => requestStart(2));
  end.addEventListener('click', () => {
    // What Start does: the game's Start key, pressed and let go.
    sendKey('keydown', KEYS.escape);
    sendKey('keyup', KEYS.escape);
    end.blur();
  });

  const canFullscreen = document.fullscreenEnabled || document.webkitFullscreenEnabled;
  fullscreen.hidden = !canFullscreen;
  function toggleFullscreen() {
    const root = document.documentElement;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document)?.catch?.(() => {});
    } else if (root.requestFullscreen || root.webkitRequestFullscreen) {
      (root.requestFullscreen || root.webkitRequestFullscreen).call(root)?.catch?.(() => {});
    }
  }
  fullscreen.addEventListener('click', () => {
    toggleFullscreen();
    fullscreen.blur();
  });

  // A start asked for on the prompt, with the number of players if it names
  // one; while the files still load, the game starts once they are here.
  function requestStart(players) {
    if (players) choose(players);
    if (volamo.state === 'loading') {
      startWanted = true;
      render();
    } else if (volamo.state === 'idle' || volamo.state === 'over') {
      begin();
    }
  }

  // The instance of the game now running (its Module), and the listeners its
  // runtime has added to the page and not yet taken away.
  let current = null;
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

  // Lets the instance go, whichever way it ended: what its runtime left
  // listening goes, the page drops its reference, and the next game gets a
  // canvas of its own. The last frame stays under the prompt.
  function release() {
    EventTarget.prototype.addEventListener = addListener;
    EventTarget.prototype.removeEventListener = removeListener;
    for (const l of leftovers || []) removeListener.call(l.target, l.type, l.listener, l.capture);
    leftovers = null;
    current = null;
    for (const side of sides) hold(side, 0);
    releaseFingers();
    freshCanvas();
    showDimmed(lastImage);
    // The pad button that ended the game may still be held, and the pads
    // may not have been looked at since it went down: it is no new press.
    padsDown = padButtonsDown();
  }

  // Starts a game: a new instance of the compiled program (as the desktop
  // game is a new process each time), with the files fetched once.
  function begin() {
    volamo.state = 'starting';
    text.textContent = 'starting';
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
        if (players === 1) m.ENV.VOLAMO_COMPUTER = 'right';
      }],
      onRuntimeInitialized: () => {
        volamo.state = 'playing';
        volamo.games += 1;
        render();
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
      },
      onAbort: (what) => {
        if (module !== current) return;
        release();
        fail('The game stopped: ' + what);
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

  render();
  volamo.ready = prepare();
  volamo.ready.catch((error) => fail('The game could not be loaded: ' + error));
})();
