// SDL puts the whole picture on the canvas for every frame, though a pass
// changes only the ball, the bats and the score. The page puts only the
// rectangle around the pixels that changed since the last picture on the
// same canvas (the rest is there already), so the browser composites
// again only that (in chromium, about half its compositor's work a picture:
// docs/performance.md). The canvas holds the same pixels either way.
import { putImageData } from './layout.js';

let last = null;  // { canvas, x, y, width, pixels: a copy of the last picture put there }

// Puts `image` at (x, y) on `context`'s canvas, only where it differs from
// the picture put there last through here; the whole of it the first time
// on a canvas, or when its size or place changed.
export function putChanged(context, image, x, y) {
  const now = new Uint32Array(image.data.buffer, image.data.byteOffset, image.width * image.height);
  if (!last || last.canvas !== context.canvas || last.x !== x || last.y !== y ||
      last.width !== image.width || last.pixels.length !== now.length) {
    last = { canvas: context.canvas, x, y, width: image.width, pixels: now.slice() };
    putImageData.call(context, image, x, y);
    return;
  }
  const was = last.pixels, w = image.width, h = image.height;
  let top = -1, bottom = -1, left = w, right = -1;
  for (let row = 0; row < h; ++row) {
    const start = row * w;
    let col = 0;
    while (col < w && now[start + col] === was[start + col]) ++col;
    if (col === w) continue;
    if (top < 0) top = row;
    bottom = row;
    if (col < left) left = col;
    let end = w - 1;
    while (now[start + end] === was[start + end]) --end;
    if (end > right) right = end;
  }
  if (top < 0) return;
  was.set(now);
  putImageData.call(context, image, x, y, left, top, right - left + 1, bottom - top + 1);
}
