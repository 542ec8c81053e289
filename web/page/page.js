// The page around the game: starts it on the first key, click, touch or pad
// button; scales its 320x240 picture by a whole number; turns touches into
// the bats' keys; says when the game has ended and starts a new one.
// The game itself (volamo.js, volamo.wasm, volamo.data) is the desktop game
// built for the browser; it reads keys and the Gamepad API through SDL.
'use strict';

(function () {
  const WIDTH = 320, HEIGHT = 240;
  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const text = document.getElementById('text');
  const again = document.getElementById('again');
  const fullscreen = document.getElementById('fullscreen');

  // What the page tells those who watch it (tests, benchmarks): its state,
  // the number of frames the game has shown (one per pass of its loop), and
  // a hook called right after each frame is drawn.
  const volamo = window.volamo = {
    state: 'idle',   // idle, loading, playing, over, failed
    frames: 0,
    games: 0,
    onFrame: null,
  };

  // --- The picture -----------------------------------------------------------

  // The largest whole number of device pixels per game pixel that fits.
  function rescale() {
    const ratio = window.devicePixelRatio || 1;
    const fit = Math.floor(Math.min(window.innerWidth * ratio / WIDTH, window.innerHeight * ratio / HEIGHT));
    const factor = Math.max(1, fit);
    canvas.style.width = (WIDTH * factor / ratio) + 'px';
    canvas.style.height = (HEIGHT * factor / ratio) + 'px';
  }
  window.addEventListener('resize', rescale);
  document.addEventListener('fullscreenchange', rescale);
  rescale();

  // SDL draws each frame with one putImageData on the canvas's 2D context,
  // always from the same image, which keeps the last frame once SDL is gone.
  const context = CanvasRenderingContext2D.prototype;
  const putImageData = context.putImageData;
  let lastImage = null;
  context.putImageData = function (image) {
    putImageData.apply(this, arguments);
    if (this.canvas === canvas) {
      lastImage = image;
      volamo.frames += 1;
      if (volamo.onFrame) volamo.onFrame(this);
    }
  };

  // SDL leaves an empty canvas when the game ends: the last picture (the
  // final score) is shown again, dimmed, under the message.
  function showLastFrame() {
    if (!lastImage || lastImage.width !== WIDTH || lastImage.height !== HEIGHT) return;
    canvas.width = WIDTH;
    canvas.height = HEIGHT;
    putImageData.call(canvas.getContext('2d'), lastImage, 0, 0);
    canvas.classList.add('over');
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
  window.addEventListener('keydown', (event) => {
    if (isFullscreenKey(event)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (SCROLL_KEYS.has(event.key)) event.preventDefault();
    if (!event.repeat && !event.altKey && !event.ctrlKey && !event.metaKey) begin();
  }, true);
  window.addEventListener('keyup', (event) => {
    if (isFullscreenKey(event)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    if (SCROLL_KEYS.has(event.key)) event.preventDefault();
  }, true);

  // --- Touch -------------------------------------------------------------------

  // Each half of the picture is one side's bat: a finger in the upper half of
  // a side holds that bat's up key, in the lower half its down key.
  const TOUCH_KEYS = {
    leftUp: { key: 'w', code: 'KeyW', keyCode: 87 },
    leftDown: { key: 's', code: 'KeyS', keyCode: 83 },
    rightUp: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
    rightDown: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
  };
  const touchHeld = new Set();

  function sendKey(type, keyInfo) {
    const event = new KeyboardEvent(type, { key: keyInfo.key, code: keyInfo.code, bubbles: true, cancelable: true });
    // keyCode cannot be given to the constructor; SDL reads it for the key's symbol.
    Object.defineProperty(event, 'keyCode', { get: () => keyInfo.keyCode });
    Object.defineProperty(event, 'which', { get: () => keyInfo.keyCode });
    window.dispatchEvent(event);
  }

  function onTouch(event) {
    // The page's buttons take their taps as clicks.
    if (event.target instanceof HTMLButtonElement) return;
    event.preventDefault();
    if (event.type === 'touchstart') begin();
    const box = canvas.getBoundingClientRect();
    // The latest finger on a side decides its direction.
    const wanted = new Map();
    for (const touch of event.touches) {
      const x = touch.clientX - box.left, y = touch.clientY - box.top;
      if (x < 0 || y < 0 || x >= box.width || y >= box.height) continue;
      const side = x < box.width / 2 ? 'left' : 'right';
      wanted.set(side, side + (y < box.height / 2 ? 'Up' : 'Down'));
    }
    const now = new Set(wanted.values());
    for (const name of [...touchHeld]) {
      if (!now.has(name)) { touchHeld.delete(name); sendKey('keyup', TOUCH_KEYS[name]); }
    }
    for (const name of now) {
      if (!touchHeld.has(name)) { touchHeld.add(name); sendKey('keydown', TOUCH_KEYS[name]); }
    }
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    document.addEventListener(type, onTouch, { passive: false });
  }

  // --- Pads --------------------------------------------------------------------

  // The browser lists gamepads only after a button press on one; until the
  // game starts the page looks for that press itself. Only a button newly
  // pressed counts, so that the Start held to end a game starts no new one.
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
  function watchPads() {
    const down = padButtonsDown();
    const fresh = [...down].some((b) => !padsDown.has(b));
    padsDown = down;
    if (fresh && (volamo.state === 'idle' || volamo.state === 'over')) begin();
    window.requestAnimationFrame(watchPads);
  }
  window.requestAnimationFrame(watchPads);

  // --- The game ------------------------------------------------------------------

  document.addEventListener('mousedown', (event) => {
    if (event.target === canvas || event.target === document.body || event.target.id === 'stage') begin();
  });
  canvas.addEventListener('mousedown', () => { canvas.focus(); });
  again.addEventListener('click', () => begin());

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  fullscreen.addEventListener('click', () => {
    toggleFullscreen();
    fullscreen.blur();
  });

  function show(words, offerAgain) {
    text.textContent = words;
    again.hidden = !offerAgain;
    message.hidden = false;
  }

  // Starts a game unless one is running. Each game is a new instance of the
  // program, as the desktop game is a new process each time.
  function begin() {
    if (volamo.state !== 'idle' && volamo.state !== 'over') return;
    volamo.state = 'loading';
    show('loading', false);
    touchHeld.clear();
    window.focus();
    canvas.focus();
    createVolamo({
      canvas: canvas,
      preRun: [(module) => {
        // The desktop pad layer reads pads in SDL 2's game-controller layout.
        module.ENV.SDL12COMPAT_USE_GAME_CONTROLLERS = '1';
      }],
      onRuntimeInitialized: () => {
        canvas.classList.remove('over');
        volamo.state = 'playing';
        volamo.games += 1;
        message.hidden = true;
      },
      onExit: (status) => {
        touchHeld.clear();
        // The pad button that ended the game may still be held, and the pads
        // may not have been looked at since it went down: it is no new press.
        padsDown = padButtonsDown();
        if (status === 0) {
          showLastFrame();
          volamo.state = 'over';
          show('Game over. Press a key or a pad button to play again.', true);
        } else {
          volamo.state = 'failed';
          show('The game could not start (status ' + status + ').', false);
        }
      },
      onAbort: (what) => {
        volamo.state = 'failed';
        show('The game stopped: ' + what, false);
      },
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
    }).catch((error) => {
      volamo.state = 'failed';
      show('The game could not start: ' + error, false);
    });
  }
})();
