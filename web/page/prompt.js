// The prompt over the picture: the controls for the way the page is being
// played and the number of players, the choice of one or two, the loading
// bar, the message, and which of the page's buttons show.
import { $, volamo } from './status.js';
import { prepared, startWanted } from './loading.js';

const message = $('message'), text = $('text'), controls = $('controls'), choice = $('choice');
const again = $('again'), end = $('end'), one = $('one'), two = $('two');
const loading = $('loading'), progress = $('progress'), bytes = $('bytes');
const zones = $('zones'), zoneLeft = $('zone-left'), zoneRight = $('zone-right');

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

// Online play's own part of the prompt, drawn after the rest (online.js).
let renderOnline = null;
export function alsoRender(fn) { renderOnline = fn; }

function kib(n) { return Math.round(n / 1024).toLocaleString('en') + ' KiB'; }

// Shows what the state, the way of playing and the choice call for.
export function render() {
  const state = volamo.state, touch = volamo.input === 'touch';
  const prompt = state === 'loading' || state === 'idle' || state === 'over';
  message.hidden = !(prompt || state === 'failed' || state === 'starting');
  controls.textContent = CONTROLS[volamo.input][volamo.players];
  controls.hidden = !prompt;
  choice.hidden = !prompt;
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
  if (renderOnline) renderOnline();
}

// The message line alone, for a state render() leaves it to its caller.
export function say(words) {
  text.textContent = words;
}

export function fail(words) {
  volamo.state = 'failed';
  say(words);
  render();
}

export function setInput(way) {
  if (volamo.input === way) return;
  volamo.input = way;
  render();
}

export function choose(players) {
  volamo.players = players;
  render();
}
