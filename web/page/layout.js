// The picture's place: the 320x240 canvas scaled by the largest whole number
// of device pixels per game pixel that fits, placed on whole device pixels
// (centred, or at the top on a touch screen held upright), laid out again on
// a resize, in fullscreen and when the device pixel ratio changes (each
// heard through its event: nothing here runs a frame at a time); the
// canvas each game gets, and the dimmed picture under the prompt.
import { $, HEIGHT, WIDTH, touchCapable } from './status.js';

const message = $('message');
// The canvas of the game now running, or of the next one.
export let canvas = $('canvas');

// SDL draws each frame with one putImageData; the page's own drawing goes
// past whatever watches the game's.
export const putImageData = CanvasRenderingContext2D.prototype.putImageData;

// The picture's box in CSS pixels, as placed by layout().
export let box = { left: 0, top: 0, width: WIDTH, height: HEIGHT };
// On a touch screen held upright the picture sits at the top and the space
// below it is where the fingers go.
export const portrait = () => touchCapable && window.innerHeight > window.innerWidth;

export function layout() {
  const ratio = window.devicePixelRatio || 1;
  watchRatio(ratio);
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
// The query follows the ratio the page was last laid out at, however that
// change was heard (chromium tells an emulated ratio by no event until the
// next resize).
let watched = null;  // { ratio, query, changed }
function watchRatio(ratio) {
  if (watched && watched.ratio === ratio) return;
  if (watched) watched.query.removeEventListener('change', watched.changed);
  const query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
  watched = { ratio, query, changed: () => layout() };
  query.addEventListener('change', watched.changed);
}

// A picture under the prompt, dimmed: the court before the first game,
// the last frame after one.
export function showDimmed(image) {
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  if (image && image.width === WIDTH && image.height === HEIGHT) {
    putImageData.call(canvas.getContext('2d'), image, 0, 0);
  }
  canvas.classList.add('dim');
}

// The canvas's context made before SDL asks for it, opaque (the picture
// covers it whole: the browser need not blend it over the page) and
// desynchronized (chromium sends each new picture to its compositor
// itself, without a rendering update of the page: 40 % less CPU a picture,
// docs/performance.md; the picture shown is the same).
function opaque(element) {
  element.getContext('2d', { alpha: false, desynchronized: true });
}

// Each game gets a canvas no game has used: SDL leaves its own empty.
export function freshCanvas() {
  const next = document.createElement('canvas');
  next.id = 'canvas';
  next.width = WIDTH;
  next.height = HEIGHT;
  next.tabIndex = -1;
  next.addEventListener('mousedown', () => next.focus());
  opaque(next);
  canvas.replaceWith(next);
  canvas = next;
  layout();
}

export const canFullscreen = document.fullscreenEnabled || document.webkitFullscreenEnabled;
export function toggleFullscreen() {
  const root = document.documentElement;
  if (document.fullscreenElement || document.webkitFullscreenElement) {
    (document.exitFullscreen || document.webkitExitFullscreen).call(document)?.catch?.(() => {});
  } else if (root.requestFullscreen || root.webkitRequestFullscreen) {
    (root.requestFullscreen || root.webkitRequestFullscreen).call(root)?.catch?.(() => {});
  }
}

export function installLayout() {
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  opaque(canvas);
  layout();
  canvas.addEventListener('mousedown', () => canvas.focus());
}
