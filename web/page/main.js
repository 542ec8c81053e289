// The page around the game. While its start prompt shows it fetches the
// game's files (with a progress bar) and compiles the program; the game starts
// on the first key, click, tap or pad button, as one or two players. It places
// the 320x240 picture at a whole number of device pixels per game pixel, turns
// fingers into the bats' keys, and lets each game's instance go when it ends.
// The game itself (volamo.js, volamo.wasm, volamo.data) is the desktop game
// built for the browser; it reads keys and the Gamepad API through SDL.
//
// This is the entry of the site's page.js, which esbuild bundles from the
// modules here (web/CMakeLists.txt); it wires them together in order.
import * as status from './status.js';
import * as layout from './layout.js';
import * as prompt from './prompt.js';
import * as loading from './loading.js';
import * as keys from './keys.js';
import * as touch from './touch.js';
import * as pads from './pads.js';
import * as instances from './instances.js';
import { offerOnline } from './online-choice.js';

const { $, volamo } = status;
const stage = $('stage'), message = $('message');
const again = $('again'), fullscreen = $('fullscreen'), end = $('end'), one = $('one'), two = $('two');
layout.installLayout();
instances.watchFrames();
keys.installKeys();
touch.installTouch();
pads.installPads();

// A click or tap on the picture or the prompt starts, as the buttons do.
document.addEventListener('mousedown', (event) => {
  const target = event.target;
  if (target === layout.canvas || target === document.body || target === stage ||
      target === message || message.contains(target) && !target.closest('button')) {
    instances.requestStart();
  }
});
again.addEventListener('click', () => instances.requestStart());
one.addEventListener('click', () => instances.requestStart(1));
two.addEventListener('click', () => instances.requestStart(2));
end.addEventListener('click', () => {
  // What Start does: the game's Start key, pressed and let go.
  keys.sendKey('keydown', keys.KEYS.escape);
  keys.sendKey('keyup', keys.KEYS.escape);
  end.blur();
});
fullscreen.hidden = !layout.canFullscreen;
fullscreen.addEventListener('click', () => {
  layout.toggleFullscreen();
  fullscreen.blur();
});

// Online play is a bundle of its own, online.js (from web/page/online.js),
// fetched only when it is chosen, so that every other visit's files stay as
// they are. Its start(page) is handed the page's modules, which it uses
// rather than importing them again (a second copy would be a second page).
// The name is a variable so that esbuild leaves the import to the browser.
const ONLINE = './online.js';
function playOnline(config, room) {
  // What online.js uses of the page, in this order (an array: the names of
  // an object's keys would stay in page.js, whose bytes are counted).
  const page = [prompt.render, prompt.say, prompt.alsoRender, touch.giveWholeScreen, instances.setOnline,
    instances.begin, () => instances.current];


  return import(ONLINE).then((online) => online.start(page, config, room));
}
offerOnline(playOnline);

prompt.render();
volamo.ready = loading.prepare();
volamo.ready.catch((error) => prompt.fail('The game could not be loaded: ' + error));
