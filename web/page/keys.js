// The keyboard around the game. SDL reads the keys itself (it listens on the
// window); the page keeps the scrolling keys from scrolling, takes the
// desktop's fullscreen keys, starts a game from the prompt, and makes key
// events SDL reads like real ones for touch steering and the end button.
import { prompting } from './status.js';
import { toggleFullscreen } from './layout.js';
import { setInput } from './prompt.js';
import { requestStart } from './instances.js';

// Keys the browser would scroll the page with; the game's own keys among them.
const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'Spacebar',
  'PageUp', 'PageDown', 'Home', 'End']);
// The desktop's fullscreen keys: F11, or Return with Alt. The browser grants
// fullscreen only inside a key or click handler, so the page takes them
// itself and the game never sees them (as on the desktop, where the window
// layer claims them).
const isFullscreenKey = (event) => event.key === 'F11' || (event.key === 'Enter' && event.altKey);
const PLAYER_KEYS = { Digit1: 1, Numpad1: 1, Digit2: 2, Numpad2: 2 };

// A key as SDL reads it: the page's touch and end button speak through them.
export const KEYS = {
  leftUp: { key: 'w', code: 'KeyW', keyCode: 87 },
  leftDown: { key: 's', code: 'KeyS', keyCode: 83 },
  rightUp: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
  rightDown: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
  escape: { key: 'Escape', code: 'Escape', keyCode: 27 },
};

// Dispatches key event `type` (keydown, keyup) of a key of KEYS on the window.
export function sendKey(type, keyInfo) {
  const event = new KeyboardEvent(type, { key: keyInfo.key, code: keyInfo.code, bubbles: true, cancelable: true });
  // keyCode cannot be given to the constructor; SDL reads it for the key's symbol.
  Object.defineProperty(event, 'keyCode', { get: () => keyInfo.keyCode });
  Object.defineProperty(event, 'which', { get: () => keyInfo.keyCode });
  window.dispatchEvent(event);
}

export function installKeys() {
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
}
