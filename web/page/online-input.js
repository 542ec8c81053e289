// The guest's input, which its game instance does not read (it only shows
// the host's pictures): W and S, or the arrow keys (also those the touch
// steering presses), and each pad's stick or D-pad, as the right bat's
// buttons X (up) and Y (down). `changed(buttons)` hears each change.
import { BUTTON_X, BUTTON_Y } from './online-messages.js';

const UP = new Set(['KeyW', 'ArrowUp']), DOWN = new Set(['KeyS', 'ArrowDown']);
// A stick this far from the middle holds its direction (the pad layer's own
// dead zone is about as wide).
const STICK = 0.5;

export class GuestInput {
  constructor({ changed, nextFrame }) {
    this.changed = changed;
    this.nextFrame = nextFrame;
    this.keys = new Set();
    this.pads = 0;
    this.buttons = 0;
    this.on = false;
    this.onKey = (event) => {
      if (!UP.has(event.code) && !DOWN.has(event.code)) return;
      if (event.type === 'keydown') this.keys.add(event.code); else this.keys.delete(event.code);
      this.update();
    };
    this.onBlur = () => { this.keys.clear(); this.update(); };
    // Pads are looked at a frame at a time while one is connected (the
    // browser lists them once a button has been pressed on one).
    this.polling = false;
    this.poll = () => {
      this.polling = false;
      if (!this.on) return;
      const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter(Boolean) : [];
      this.pads = this.readPads();
      this.update();
      if (pads.length) this.watchPads();
    };
    this.watchPads = () => {
      if (this.on && !this.polling) {
        this.polling = true;
        this.nextFrame(this.poll);
      }
    };
  }

  readPads() {
    let buttons = 0;
    if (!navigator.getGamepads) return 0;
    for (const pad of navigator.getGamepads()) {
      if (!pad) continue;
      const pressed = (n) => pad.buttons[n] && pad.buttons[n].pressed;
      const y = pad.axes.length > 1 ? pad.axes[1] : 0;
      if (pressed(12) || y < -STICK) buttons |= BUTTON_X;
      if (pressed(13) || y > STICK) buttons |= BUTTON_Y;
    }
    return buttons;
  }

  update() {
    let buttons = this.pads;
    for (const code of this.keys) buttons |= UP.has(code) ? BUTTON_X : BUTTON_Y;
    if (buttons === this.buttons) return;
    this.buttons = buttons;
    this.changed(buttons);
  }

  start() {
    if (this.on) return;
    this.on = true;
    window.addEventListener('keydown', this.onKey, true);
    window.addEventListener('keyup', this.onKey, true);
    window.addEventListener('blur', this.onBlur);
    window.addEventListener('gamepadconnected', this.watchPads);
    this.watchPads();
  }

  stop() {
    this.on = false;
    window.removeEventListener('keydown', this.onKey, true);
    window.removeEventListener('keyup', this.onKey, true);
    window.removeEventListener('blur', this.onBlur);
    window.removeEventListener('gamepadconnected', this.watchPads);
    this.keys.clear();
    this.pads = 0;
    this.update();
  }
}
