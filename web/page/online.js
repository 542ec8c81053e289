// Online play, loaded only when chosen ("Play online", or a friend's link):
// the entry of the site's online.js. It meets the other page through the
// rendezvous, connects to it (online-peer.js), runs one side of the game
// between them (online-session.js) and drives the page's game instances:
// the host's runs the game with VOLAMO_REMOTE=right and sends each
// picture's state; the guest's (VOLAMO_ROLE=guest) shows the newest it is
// given and its player's keys, touch and pads go back as the right bat's
// buttons. What it uses of the page's modules comes in `page` (start():
// main.js's playOnline), never imported again here: a second copy would be
// a second page.
import { Peer } from './online-peer.js';
import { Rendezvous } from './online-rendezvous.js';
import { Session } from './online-session.js';
import { OnlineView, TEXTS } from './online-ui.js';
import { GuestInput } from './online-input.js';

const SEATS = 'volamo-room-';  // sessionStorage: the room's seat and games, for a reload
const RETRIES = 5;             // rejoins after the rendezvous's socket drops

// What each way of playing says on the prompt, for each side.
const CONTROLS = {
  keys: {
    host: 'Your bat (left): W and S. Esc or Return ends the game for both.',
    guest: 'Your bat (right): W and S, or \u2191 and \u2193. Esc ends the game for both.',
  },
  pads: {
    host: 'Your pad moves your bat (left): stick or D-pad. Start ends the game for both.',
    guest: 'Your pad moves your bat (right): stick or D-pad. Start ends the game for both.',
  },
  touch: {
    host: 'Hold a finger anywhere: your bat (left) goes to its height. \u2715 ends the game for both.',
    guest: 'Hold a finger anywhere: your bat (right) goes to its height. \u2715 ends the game for both.',
  },
};

let active = null;
const byId = (id) => document.getElementById(id);

// The site's online.json as the page fetched it, checked: the rendezvous's
// path on this server, and the ICE servers (an array, else none).
function checked(config) {
  if (!config || typeof config.rendezvous !== 'string' || !config.rendezvous.startsWith('/')) {
    throw new Error('online.json names no rendezvous');
  }
  return { rendezvous: config.rendezvous, iceServers: Array.isArray(config.iceServers) ? config.iceServers : [] };
}

// Starts online play on the page; `room`: a friend's link's room to join,
// or null to offer "Start a game".
export function start(page, config, room) {
  if (active) return active;
  active = new Online(page, checked(config));
  active.begin(room);
  return active;
}

class Online {
  constructor(page, config) {
    // What the page lends (main.js's playOnline, in this order).
    const [render, say, alsoRender, giveWholeScreen, setOnline, begin, current] = page;
    this.page = { render, say, alsoRender, giveWholeScreen, setOnline, begin, current };
    this.config = config;
    this.volamo = window.volamo;
    // What tests and watchers read: window.volamo.online.
    this.state = this.volamo.online = Object.assign(this.volamo.online || {}, {
      offered: true, phase: 'choose', role: null, room: null, link: null, rtt: null, stalled: false, said: '',
      dropped: { why: {} }, picturesSent: 0, picturesShown: 0, games: 0, game: 0, number: 0, scores: null,
    });
    this.times = window.volamoOnlineTimes || undefined;  // tests shorten the stall times
    this.session = null;
    this.peer = null;
    this.rendezvous = null;
    this.retries = 0;
    this.env = {};
    this.endWanted = false;
    this.nextFrame = window.requestAnimationFrame.bind(window);
    this.input = new GuestInput({ changed: (b) => this.session && this.session.setButtons(b), nextFrame: this.nextFrame });
    this.view = new OnlineView({
      actions: { make: () => this.make(), leave: () => this.leave() },
    });
  }

  begin(room) {
    const page = this.page;
    page.setOnline({
      requestStart: () => this.requestStart(),
      env: () => this.env,
      started: (module) => this.started(module),
      frame: (module) => this.frame(module),
      ended: () => this.ended(),
    });
    page.alsoRender(() => this.render());
    if (room) {
      this.state.phase = 'joining';
      this.connect();
      const kept = this.kept(room);
      this.rendezvous.join(room, kept && kept.seat);
    }
    page.render();
  }

  // --- The rendezvous --------------------------------------------------------------

  kept(room) {
    try { return JSON.parse(sessionStorage.getItem(SEATS + room)); } catch { return null; }
  }

  keep() {
    try {
      sessionStorage.setItem(SEATS + this.state.room, JSON.stringify({ seat: this.seat, games: this.session.games }));
    } catch { /* no storage: a reload joins as a new visitor */ }
  }

  connect() {
    const url = new URL(this.config.rendezvous, location.href);
    url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
    this.rendezvous = new Rendezvous({
      url: url.href, dropped: this.state.dropped,
      on: {
        room: (message) => this.roomMade(message),
        peer: (present) => this.peerHere(present),
        signal: (data) => this.signalled(data),
        ended: () => this.session ? this.session.leave('left') : this.over(TEXTS.left),
        closed: (code, reason) => this.rendezvousClosed(code, reason),
      },
    });
  }

  make() {
    if (this.rendezvous) return;
    this.state.phase = 'making';
    this.connect();
    this.rendezvous.make();
    this.render();
  }

  roomMade({ room, seat, role }) {
    this.retries = 0;
    const first = !this.session;
    this.state.room = room;
    this.state.role = role;
    this.seat = seat;
    if (first) {
      const kept = this.kept(room);
      this.session = new Session({
        role, games: (kept && kept.seat === seat && kept.games) || 0, dropped: this.state.dropped, times: this.times,
        clock: { now: () => performance.now(), every: (ms, fn) => { const t = setInterval(fn, ms); return () => clearInterval(t); } },
        hooks: {
          startGame: (game) => this.startGame(game),
          endGame: (why) => this.endGame(why),
          remoteButtons: (buttons) => this.call('_volamo_remote_buttons', buttons),
          showPicture: (data) => this.showPicture(data),
          changed: () => this.render(),
          left: (why) => this.over(why === 'here' ? '' : TEXTS[why] || ''),
        },
      });
      this.page.giveWholeScreen(role === 'host' ? 0 : 1);
      if (role === 'guest') this.input.start();
      // The link is the page's own address with the room: a reload rejoins.
      history.replaceState(history.state, '', '#room=' + room);
      this.state.link = location.href.split('#')[0] + '#room=' + room;
    }
    this.keep();
    if (this.state.phase !== 'connected') this.state.phase = role === 'host' ? 'waiting' : 'connecting';
    this.render();
  }

  peerHere(present) {
    if (!this.session) return;
    if (present && this.state.role === 'host') {
      // A guest came, or came back (a reload): a new connection, offered.
      this.newPeer();
      if (this.state.phase !== 'connected') this.state.phase = 'connecting';
    }
    this.render();
  }

  signalled(data) {
    if (!this.session) return;
    if (this.state.role === 'guest' && data.description && (!this.peer || this.peer.described || this.peer.closed)) {
      this.newPeer();
    }
    if (this.peer) this.peer.handle(data);
  }

  rendezvousClosed(code, reason) {
    this.rendezvous = null;
    if (this.session && !this.session.over && code < 4000 && this.retries < RETRIES) {
      // The socket dropped (not the server's word): join again with the seat.
      this.retries += 1;
      setTimeout(() => {
        if (!this.session || this.session.over || this.rendezvous) return;
        this.connect();
        this.rendezvous.join(this.state.room, this.seat);
      }, 500 * this.retries);
      return;
    }
    if (this.session && !this.session.over && this.session.open && code < 4000) return;  // play goes on
    this.state.said = reason;
    if (this.session && !this.session.over) this.session.leave('closed', false);
    else this.over(reason);
  }

  // --- The connection between the pages -------------------------------------------

  newPeer() {
    if (this.peer) this.peer.close();
    const peer = this.peer = new Peer({
      role: this.state.role, iceServers: this.config.iceServers,
      signal: (data) => this.rendezvous && this.rendezvous.signal(data),
      on: {
        open: (send) => {
          if (peer !== this.peer) return;
          this.state.phase = 'connected';
          this.session.attach(send);
        },
        close: () => { if (peer === this.peer && this.session) this.session.attach(null); },
        control: (text) => this.session.onControl(text),
        picture: (data) => this.session.onPicture(data),
      },
    });
  }

  // --- The games ---------------------------------------------------------------------

  requestStart() {
    if (this.session && this.state.phase === 'connected' && !this.session.over) this.session.start();
  }

  async startGame(game) {
    this.env = this.state.role === 'host' ? { VOLAMO_REMOTE: 'right', VOLAMO_GAME: String(game) } : { VOLAMO_ROLE: 'guest' };
    this.state.said = '';
    this.keep();
    await this.volamo.ready;
    const state = this.volamo.state;
    if (!this.session || !this.session.playing) return;
    if (state === 'idle' || state === 'over') this.page.begin();
  }

  call(name, ...args) {
    const module = this.page.current();
    return module && this.running && typeof module[name] === 'function' ? module[name](...args) : undefined;
  }

  started(module) {
    this.running = true;
    this.pictureAt = module._volamo_picture_buffer ? module._volamo_picture_buffer() : 0;
    if (this.endWanted) {
      this.endWanted = false;
      this.sendEscape();
      return;
    }
    if (this.session) this.session.gameReady();
    this.render();
  }

  // The host's game drew a picture: its state goes to the guest.
  // On either side, the number of the picture on the screen goes to
  // window.volamo.online.number (and the game's to .game).
  frame(module) {
    if (!this.session) return;
    if (this.state.role === 'guest') {
      if (module._volamo_shown_picture) this.state.number = module._volamo_shown_picture();
      this.state.game = this.session.games;
      return;
    }
    const length = module._volamo_picture ? module._volamo_picture(0) : 0;
    if (length <= 0) return;
    const bytes = module.HEAPU8.slice(this.pictureAt, this.pictureAt + length).buffer;
    const view = new DataView(bytes);
    this.state.game = view.getUint32(4, true);
    this.state.number = view.getUint32(8, true);
    this.state.scores = [view.getUint32(12, true), view.getUint32(16, true)];
    this.session.picture(bytes);
    this.state.picturesSent += 1;
  }

  showPicture(data) {
    const module = this.page.current();
    if (!this.running || !module || !module._volamo_show_picture) return false;
    module.HEAPU8.set(new Uint8Array(data), this.pictureAt);
    const taken = module._volamo_show_picture(data.byteLength) === 1;
    if (taken) {
      this.state.picturesShown += 1;
      const view = new DataView(data);
      this.state.scores = [view.getUint32(12, true), view.getUint32(16, true)];
    }
    return taken;
  }

  // Ends this page's game as its own Start would (the game's Escape key).
  endGame(why) {
    this.state.said = TEXTS[why] || '';
    if (this.running) this.sendEscape();
    else this.endWanted = this.volamo.state === 'starting';
  }

  sendEscape() {
    for (const type of ['keydown', 'keyup']) {
      const event = new KeyboardEvent(type, { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true });
      // SDL reads the key's symbol from keyCode, which the constructor does not take.
      Object.defineProperty(event, 'keyCode', { get: () => 27 });
      Object.defineProperty(event, 'which', { get: () => 27 });
      window.dispatchEvent(event);
    }
  }

  ended() {
    this.running = false;
    if (this.session) this.session.gameEnded();
    if (this.closing) this.backToPage(); else this.render();
  }

  // --- Leaving -----------------------------------------------------------------------

  leave() {
    if (this.session) this.session.leave('here');
    else this.over('');
  }

  // The room is over for this page: back to the prompt of the page alone.
  over(said) {
    this.state.said = said || this.state.said;
    this.state.phase = 'over';
    if (this.rendezvous) {
      if (this.session && this.session.lastEnd === 'here') this.rendezvous.leave(); else this.rendezvous.close();
      this.rendezvous = null;
    }
    if (this.peer) {
      const peer = this.peer;
      this.peer = null;
      // Let a leave still on its way go out first.
      setTimeout(() => peer.close(), 100);
    }
    try { if (this.state.room) sessionStorage.removeItem(SEATS + this.state.room); } catch { /* no storage */ }
    if (location.hash) history.replaceState(history.state, '', location.pathname + location.search);
    this.input.stop();
    // A game still running here ends first (its Escape is on the way).
    if (this.running) this.closing = true; else this.backToPage();
  }

  backToPage() {
    this.page.giveWholeScreen(null);
    this.page.setOnline(null);
    this.render();
    this.page.alsoRender(null);
    active = null;
    const $ = byId;
    // The page alone again, saying why.
    $('online-bar').hidden = true;
    $('online-panel').hidden = true;
    $('choice').hidden = false;
    $('online').hidden = false;
    $('text').hidden = false;
    this.page.render();
    if (this.state.said) this.page.say(this.state.said);
  }

  // --- What the prompt shows -------------------------------------------------------

  render() {
    const $ = byId;
    const session = this.session, state = this.state;
    if (session) {
      state.rtt = session.rtt;
      state.stalled = session.stalled;
      state.games = session.games;
    }
    if (state.phase === 'over') return;
    const shown = ['loading', 'idle', 'over', 'failed'].includes(this.volamo.state);
    const connected = state.phase === 'connected';
    this.view.show({ ...state, prompting: shown, playing: this.volamo.state === 'playing' });
    $('choice').hidden = true;
    $('online').hidden = true;
    const controls = $('controls'), text = $('text');
    if (state.role) controls.textContent = CONTROLS[this.volamo.input][state.role];
    controls.hidden = !shown || !connected;
    text.hidden = shown && !connected;
    if (shown && connected && session && session.lastEnd && !session.playing) {
      text.textContent = (this.volamo.input === 'touch' ? 'Tap' : 'Press a key or a pad button') + ' to play again.';
    }
  }
}
