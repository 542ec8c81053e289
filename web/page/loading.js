// Ready before the first key: volamo.wasm and volamo.data fetched as soon as
// the page opens, their bytes counted into the prompt's bar, the program
// compiled once, and the court's picture found among the preloaded files.
import { HEIGHT, WIDTH, volamo } from './status.js';
import { showDimmed } from './layout.js';
import { render } from './prompt.js';
import { begin, lastImage } from './instances.js';

export let compiled = null;     // the WebAssembly.Module, compiled once
export let packageData = null;  // volamo.data as fetched
export let board = null;        // the court as an ImageData, or null
export let prepared = false;    // both of the first two
// A start asked for while the files were still loading: the game starts
// once they are here.
export let startWanted = false;
export function wantStart() { startWanted = true; }

// The court as a 320x240 image: the 24-bit board found among the game's
// preloaded files (its BMP header names its size), or null.
export function findBoard(data) {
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

// Fetches and compiles; the state goes from loading to idle, and a start
// asked for meanwhile begins.
export async function prepare() {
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
