// What online play shows: on the prompt, "Start a game", then the friend's
// link with a copy button, the system's share sheet where the browser has
// one, and its QR code, while "Waiting for your friend…"; once connected,
// who hosts, who plays which bat and the round trip; why a game or the
// room ended. During a game a line at the top says the same, and
// "Connection lost, reconnecting…" while the other page is silent.
import { qrCanvas } from './online-qr.js';

export const TEXTS = {
  start: 'Start a game',
  waiting: 'Waiting for your friend\u2026',
  joining: 'Joining your friend\u2019s game\u2026',
  connecting: 'Connecting to your friend\u2026',
  stalled: 'Connection lost, reconnecting\u2026',
  friend: 'Your friend ended the game',
  left: 'Your friend left',
  lost: 'The connection was lost',
  copy: 'Copy link',
  copied: 'Copied',
  share: 'Share',
  leave: 'Leave',
  send: 'Send this link to your friend:',
};

// Who is who, in a line: "You host. You play the left bat, your friend the
// right. Round trip: 3 ms".
export function whoIsWho(role, rtt) {
  const who = role === 'host' ? 'You host. You play the left bat, your friend the right.'
    : 'Your friend hosts. You play the right bat, your friend the left.';
  return who + (rtt === null ? '' : ' Round trip: ' + Math.round(rtt) + ' ms');
}

const make = (tag, props = {}) => Object.assign(document.createElement(tag), props);

// Its look, put in the page when online play is first chosen (no other
// visit downloads it).
const STYLE = `
  #online-panel { display: flex; flex-direction: column; align-items: center; gap: 0.4em; }
  #online-panel .link { display: flex; gap: 0.4em; align-items: center; flex-wrap: wrap; justify-content: center; }
  #online-panel input { font: inherit; width: 28em; max-width: 70vw; color: #fff; background: #111;
                        border: 1px solid #666; padding: 0.3em; pointer-events: auto; }
  #online-panel canvas { image-rendering: pixelated; }
  #online-bar { position: fixed; left: 4px; top: 4px; margin: 0; padding: 0.2em 0.6em; font-size: 12px;
                background: rgba(0, 0, 0, 0.6); pointer-events: none; max-width: calc(100vw - 72px); }
  #online-bar.alert { color: #fc6; font-size: 16px; }`;

// The panel (in the prompt, after "Play online") and the line over the
// game, made once.
export function onlineElements() {
  let panel = document.getElementById('online-panel');
  if (!panel) {
    document.head.append(make('style', { textContent: STYLE }));
    panel = make('div', { id: 'online-panel', hidden: true });
    document.getElementById('online').after(panel);
    document.body.append(make('p', { id: 'online-bar', hidden: true }));
  }
  return { panel, bar: document.getElementById('online-bar') };
}

export class OnlineView {
  // actions: { make(), leave() }.
  constructor({ actions }) {
    const { panel, bar } = onlineElements();
    this.panel = panel;
    this.bar = bar;
    this.status = make('p', { id: 'online-status' });
    this.startButton = make('button', { id: 'online-start', type: 'button', textContent: TEXTS.start });
    this.startButton.addEventListener('click', () => { this.startButton.blur(); actions.make(); });
    this.linkBox = make('div', { className: 'link', hidden: true });
    this.sendLine = make('p', { textContent: TEXTS.send });
    this.link = make('input', { id: 'online-link', type: 'text', readOnly: true });
    this.link.addEventListener('focus', () => this.link.select());
    this.copyButton = make('button', { id: 'online-copy', type: 'button', textContent: TEXTS.copy });
    this.copyButton.addEventListener('click', () => this.copy());
    this.shareButton = make('button', { id: 'online-share', type: 'button', textContent: TEXTS.share,
      hidden: typeof navigator.share !== 'function' });
    this.shareButton.addEventListener('click', () => {
      navigator.share({ title: 'Volamo', text: 'Play Volamo with me', url: this.link.value }).catch(() => {});
    });
    this.linkBox.append(this.link, this.copyButton, this.shareButton);
    this.qr = make('div', { id: 'online-qr', hidden: true });
    this.leaveButton = make('button', { id: 'online-leave', type: 'button', textContent: TEXTS.leave, hidden: true });
    this.leaveButton.addEventListener('click', () => { this.leaveButton.blur(); actions.leave(); });
    panel.replaceChildren(this.status, this.startButton, this.sendLine, this.linkBox, this.qr, this.leaveButton);
    panel.hidden = false;
    this.shownLink = null;
  }

  async copy() {
    const text = this.link.value;
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // No clipboard API (plain http to another machine): the selection.
      this.link.focus();
      this.link.select();
      document.execCommand?.('copy');
    }
    this.copyButton.textContent = TEXTS.copied;
    this.copyButton.blur();
  }

  // view: { phase, role, link, rtt, stalled, said, prompting, playing }
  //   phase: choose (nothing made yet), making, waiting (the host's link
  //   shows), joining, connecting, connected, over (the room ended)
  show(view) {
    const { phase } = view;
    this.startButton.hidden = phase !== 'choose';
    const withLink = view.role === 'host' && view.link && (phase === 'waiting' || phase === 'connecting');
    this.sendLine.hidden = this.linkBox.hidden = this.qr.hidden = !withLink;
    if (withLink && this.shownLink !== view.link) {
      this.shownLink = view.link;
      this.link.value = view.link;
      this.copyButton.textContent = TEXTS.copy;
      this.qr.replaceChildren(qrCanvas(view.link, Math.max(2, Math.round(3 * (window.devicePixelRatio || 1)))));
      const canvas = this.qr.firstChild;
      canvas.style.width = canvas.style.height = canvas.width / (window.devicePixelRatio || 1) + 'px';
    }
    this.leaveButton.hidden = phase === 'choose' || phase === 'over';
    let words;
    if (phase === 'waiting') words = TEXTS.waiting;
    else if (phase === 'joining' || phase === 'making') words = TEXTS.joining;
    else if (phase === 'connecting') words = view.stalled ? TEXTS.stalled : TEXTS.connecting;
    else if (phase === 'connected') words = view.stalled ? TEXTS.stalled : whoIsWho(view.role, view.rtt);
    else words = '';
    if (phase === 'making') words = '';
    // Why the last game or the room ended comes first.
    this.status.textContent = [view.said, words].filter(Boolean).join('. ');
    this.status.hidden = !this.status.textContent;
    this.panel.hidden = !view.prompting;
    // Over the game: who is who, or the stall.
    this.bar.hidden = !view.playing;
    this.bar.classList.toggle('alert', !!view.stalled);
    this.bar.textContent = view.stalled ? TEXTS.stalled : whoIsWho(view.role, view.rtt);
  }
}
