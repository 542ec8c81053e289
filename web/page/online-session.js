// One side of an online game between two pages, over the two data channels
// once they are open: pings and the round trip, the guest's buttons, the
// host's pictures, starting and ending games, and what a stall does. It
// knows neither the game's instances nor the page: what it asks of them
// goes through `hooks`, and time through `clock`, so that it runs in node
// with a clock of a test's own.
//
// hooks (each optional):
//   startGame(game)        host: start game `game` of the room; guest: start
//                          showing it
//   endGame(why)           end the game running here ('friend', 'lost',
//                          'left'); the page calls gameEnded() once it has
//   remoteButtons(b)       host: the buttons the guest holds now
//   showPicture(buffer)    guest: hand a picture's state to the game;
//                          answers false when the game refused it
//   changed()              something shown changed (status, round trip)
//   left(why)              the session is over ('left', 'lost')
import { BUTTON_START, control, counted, readControl, readPicture } from './online-messages.js';

// Milliseconds, as online-protocol agrees.
export const TIMES = {
  ping: 100,       // a ping each way, and the guest's buttons with it
  release: 300,    // the host holds no guest button past this without a word
  stall: 1000,     // both pages say the connection is lost, reconnecting
  lost: 10000,     // both end: the connection was lost
};

export class Session {
  // role 'host' or 'guest'; clock: { now(), every(ms, fn) -> stop() };
  // games: the games this room has had (kept over a reload by the page).
  constructor({ role, clock, hooks = {}, times = TIMES, games = 0, dropped }) {
    this.role = role;
    this.clock = clock;
    this.hooks = hooks;
    this.times = { ...TIMES, ...times };
    this.dropped = dropped || { why: {} };
    this.games = games;        // the newest game started in the room
    this.playing = false;      // a game of the room runs on this page
    this.pending = false;      // host: a start asked for, not yet running
    this.open = false;         // both channels are open
    this.heard = clock.now();  // when the other page last said anything
    this.rtt = null;           // ms, the newest pong's round trip
    this.stalled = false;      // no word for longer than times.stall
    this.over = false;
    this.buttons = 0;          // guest: the buttons held now; host: the guest's as taken
    this.sentButtons = -1;
    this.newest = null;        // guest: {game, number} of the newest picture taken
    this.waiting = null;       // guest: a picture that came before its game's instance was ready
    this.ready = false;        // the game's instance takes pictures
    this.lastPicture = null;   // host: the newest picture's bytes
    this.pictureSent = false;  // host: sent since the last ping
    this.send = { control: () => false, picture: () => false };
    this.stop = clock.every(this.times.ping, () => this.tick());
  }

  // The channels: `send.control(text)` and `send.picture(bytes)`, each
  // answering whether it went; called with null when they close.
  attach(send) {
    if (this.over) return;
    if (send) {
      this.send = send;
      this.open = true;
      this.heard = this.clock.now();
      this.sentButtons = -1;
      // A page that reloaded learns where the room stands.
      if (this.role === 'host') this.sendControl(this.playing ? control.started(this.games) : control.end());
      this.tick();
    } else {
      this.open = false;
      this.send = { control: () => false, picture: () => false };
    }
    this.changed();
  }

  sendControl(text) { return this.open && this.send.control(text); }
  changed() { if (this.hooks.changed) this.hooks.changed(); }

  // Every times.ping ms: ping, the guest's buttons, the host's newest
  // picture again when none went since (a lost one is never waited for, but
  // a picture that stands, as in the pause after a point, comes through),
  // and the stall watch.
  tick() {
    if (this.over) return;
    const now = this.clock.now();
    if (this.open) {
      this.sendControl(control.ping(now));
      if (this.role === 'guest') this.sendButtons(true);
      if (this.role === 'host' && this.playing && this.lastPicture && !this.pictureSent) this.send.picture(this.lastPicture);
      this.pictureSent = false;
    }
    const silent = now - this.heard;
    if (this.role === 'host' && silent > this.times.release && this.buttons) this.takeButtons(0);
    const stalled = silent > this.times.stall;
    if (stalled !== this.stalled) {
      this.stalled = stalled;
      this.changed();
    }
    if (silent > this.times.lost) this.leave('lost', false);
  }

  // --- What the other page sends ---------------------------------------------

  // A text of the control channel.
  onControl(text) {
    if (this.over) return;
    const why = {};
    const message = readControl(text, why);
    if (!message) return counted(this.dropped, 'control', why.why);
    this.hear();
    switch (message.t) {
      case 'ping':
        this.sendControl(control.pong(message.at));
        break;
      case 'pong': {
        const rtt = this.clock.now() - message.at;
        if (rtt >= 0 && rtt < 60000) {
          this.rtt = rtt;
          this.changed();
        } else {
          counted(this.dropped, 'control', 'bad at');
        }
        break;
      }
      case 'keys':
        if (this.role !== 'host') return counted(this.dropped, 'control', 'not for a guest');
        // A guest's Start ends the game, as its end does.
        if (message.buttons & BUTTON_START) {
          if (this.playing) this.endHere('friend');
          this.takeButtons(0);
        } else {
          this.takeButtons(this.playing ? message.buttons : 0);
        }
        break;
      case 'start':
        if (this.role === 'host') this.start();
        else counted(this.dropped, 'control', 'not for a guest');
        break;
      case 'started':
        if (this.role !== 'guest') return counted(this.dropped, 'control', 'not for a host');
        if (message.game > this.games || (message.game === this.games && !this.playing && !this.endedHere)) {
          this.games = message.game;
          this.beginHere();
        }
        break;
      case 'end':
        if (this.playing) this.endHere('friend');
        break;
      case 'leave':
        this.leave('left', false);
        break;
    }
  }

  // A message of the pictures channel (the guest's alone).
  onPicture(data) {
    if (this.over) return;
    if (this.role !== 'guest') return counted(this.dropped, 'pictures', 'not for a host');
    const why = {};
    const picture = readPicture(data, this.newest, why);
    if (!picture) {
      // Even a picture that goes back is a word from the host; the newest
      // sent again (its standing picture) is nothing more, and no fault.
      if (why.why === 'going back' || why.why === 'again') this.hear();
      if (why.why === 'again') return undefined;
      return counted(this.dropped, 'pictures', why.why);
    }
    this.hear();
    if (picture.game !== this.games || !this.playing) {
      // Pictures of a game not started here (its "started" is on the way,
      // or it has ended here): kept, the newest, for when it starts.
      if (picture.game > this.games) this.waiting = data;
      return;
    }
    if (!this.ready) {
      this.waiting = data;
      this.newest = picture;
      return;
    }
    this.give(data, picture);
  }

  give(data, picture) {
    if (this.hooks.showPicture && this.hooks.showPicture(data) === false) {
      counted(this.dropped, 'pictures', 'out of range');
      return;
    }
    this.newest = picture;
  }

  hear() {
    this.heard = this.clock.now();
    if (this.stalled) {
      this.stalled = false;
      this.changed();
    }
  }

  takeButtons(buttons) {
    if (buttons === this.buttons) return;
    this.buttons = buttons;
    if (this.hooks.remoteButtons) this.hooks.remoteButtons(buttons);
  }

  // --- What this page does -----------------------------------------------------

  // A start asked for on this page: the host starts the room's next game,
  // the guest asks the host to.
  start() {
    if (this.over || this.playing || this.pending) return;
    if (this.role === 'guest') {
      this.sendControl(control.start());
      return;
    }
    this.games += 1;
    this.pending = true;
    this.beginHere();
  }

  beginHere() {
    this.playing = true;
    this.ready = false;
    this.endedHere = false;
    this.newest = this.role === 'guest' ? { game: this.games, number: 0 } : null;
    this.lastPicture = null;
    if (this.role === 'guest' && this.waiting && readPicture(this.waiting, this.newest) === null) this.waiting = null;
    if (this.hooks.startGame) this.hooks.startGame(this.games);
    this.changed();
  }

  // The page's game instance of this session is running (and, on the
  // guest, takes pictures).
  gameReady() {
    this.ready = true;
    this.pending = false;
    if (this.role === 'host') this.sendControl(control.started(this.games));
    if (this.role === 'guest' && this.waiting) {
      const data = this.waiting;
      this.waiting = null;
      const picture = readPicture(data, { game: this.games, number: 0 });
      if (picture && picture.game === this.games) this.give(data, picture);
    }
  }

  // The host's game showed a picture: its state's bytes (a copy) go to the
  // guest.
  picture(bytes) {
    if (this.role !== 'host' || !this.playing) return;
    this.lastPicture = bytes;
    if (this.open) this.pictureSent = this.send.picture(bytes) !== false;
  }

  // The guest holds these buttons now: sent on every change, and with every
  // ping when `again`.
  setButtons(buttons) {
    this.buttons = buttons;
    this.sendButtons(false);
  }

  sendButtons(again) {
    if (this.role !== 'guest' || !this.open) return;
    const buttons = this.playing ? this.buttons : 0;
    if (!again && buttons === this.sentButtons) return;
    if (this.sendControl(control.keys(buttons))) this.sentButtons = buttons;
  }

  // Ends this page's game because of `why` (it calls gameEnded() later).
  endHere(why) {
    this.endedBy = why;
    if (this.hooks.endGame) this.hooks.endGame(why);
  }

  // The game's instance on this page has ended, whichever way: when this
  // page's player ended it, the other page hears so.
  gameEnded() {
    if (!this.playing) return;
    const by = this.endedBy;
    this.endedBy = null;
    this.playing = false;
    this.pending = false;
    this.ready = false;
    this.endedHere = true;
    this.lastPicture = null;
    this.takeButtonsOnEnd();
    if (!by) this.sendControl(control.end());
    this.lastEnd = by || 'here';
    this.changed();
  }

  takeButtonsOnEnd() {
    if (this.role === 'host') this.takeButtons(0);
    else this.sendButtons(false);
  }

  // Leaves the room: 'here' (this page's player), 'left' (the other page
  // left), 'lost' (no word for times.lost). The other page hears of a leave
  // from here.
  leave(why, tell = why === 'here') {
    if (this.over) return;
    if (tell) this.sendControl(control.leave());
    this.over = true;
    this.stop();
    if (this.role === 'host') this.takeButtons(0);
    if (this.playing) this.endHere(why);
    this.lastEnd = why;
    if (this.hooks.left) this.hooks.left(why);
    this.changed();
  }
}
