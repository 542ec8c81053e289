// The rendezvous client: a WebSocket to the site's own server, where two
// pages meet in a room and pass each other the descriptions and candidates
// of their connection. Every message it is sent is checked by readServer();
// a bad one is dropped and counted.
import { counted, readServer } from './online-messages.js';

// What a close code without a reason of the server's own means to a player.
const CLOSED = 'The connection to the game server was lost';

export class Rendezvous {
  // url: ws(s)://host/rendezvous; on: { room(msg), peer(present),
  // signal(data), ended(), closed(code, reason) }; dropped: the counts.
  constructor({ url, on, dropped, WebSocket = globalThis.WebSocket }) {
    this.on = on;
    this.dropped = dropped;
    this.queue = [];
    this.closed = false;
    const socket = this.socket = new WebSocket(url);
    socket.onopen = () => {
      for (const text of this.queue.splice(0)) socket.send(text);
    };
    socket.onmessage = (event) => {
      if (this.closed) return;
      const why = {};
      const message = readServer(event.data, why);
      if (!message) return counted(this.dropped, 'server', why.why);
      if (message.type === 'peer') this.on.peer(message.present);
      else if (message.type === 'signal') this.on.signal(message.data);
      else this.on[message.type](message);
    };
    socket.onclose = (event) => {
      if (this.closed) return;
      this.closed = true;
      // The server's own codes carry the words a player is shown.
      const own = event.code >= 4000 && event.code < 5000 && event.reason;
      this.on.closed(event.code, own ? event.reason : CLOSED);
    };
  }

  send(message) {
    if (this.closed) return;
    const text = JSON.stringify(message);
    if (this.socket.readyState === 1) this.socket.send(text);
    else this.queue.push(text);
  }

  make() { this.send({ type: 'make' }); }
  join(room, seat) { this.send(seat ? { type: 'join', room, seat } : { type: 'join', room }); }
  signal(data) { this.send({ type: 'signal', data }); }

  // Leaves the room (it ends for both) and closes.
  leave() {
    this.send({ type: 'leave' });
    this.close();
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    // A leave still queued goes before the close.
    try { this.socket.close(1000); } catch { /* closed already */ }
  }
}
