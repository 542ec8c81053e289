// The WebRTC connection between the two pages: the host makes the offer;
// two data channels, negotiated (both sides make them with the same ids,
// so neither waits for the other's): `pictures` (id 0, unordered, no
// retransmits: a lost picture is never waited for, the next one holds the
// whole state) and `control` (id 1, reliable and ordered). Descriptions and
// candidates go through `signal` (the rendezvous) and come back to
// handle(). The game's traffic never passes through a server.

// A picture is not queued behind this many bytes still unsent: a newer one
// will follow.
const PICTURE_BACKLOG = 4096;

export class Peer {
  // role 'host' (offers) or 'guest'; iceServers from the site's online.json;
  // on: { open(send), close(), control(text), picture(arrayBuffer) }.
  constructor({ role, iceServers = [], signal, on, RTC = globalThis.RTCPeerConnection }) {
    this.role = role;
    this.signal = signal;
    this.on = on;
    this.closed = false;
    this.described = false;     // the other's description is set
    this.candidates = [];       // the other's candidates that came before it
    const pc = this.pc = new RTC({ iceServers });
    pc.onicecandidate = (event) => {
      if (this.closed) return;
      // The end of the candidates, then each as JSON (what signalling carries).
      this.signal({ candidate: event.candidate ? event.candidate.toJSON() : null });
    };
    pc.onconnectionstatechange = () => {
      if (pc.connectionState === 'failed' || pc.connectionState === 'closed') this.close();
    };
    this.pictures = pc.createDataChannel('pictures', { negotiated: true, id: 0, ordered: false, maxRetransmits: 0 });
    this.control = pc.createDataChannel('control', { negotiated: true, id: 1 });
    this.pictures.binaryType = 'arraybuffer';
    let opened = 0;
    for (const channel of [this.pictures, this.control]) {
      channel.onopen = () => {
        if (++opened === 2 && !this.closed) this.on.open(this.sender());
      };
      channel.onclose = () => this.close();
    }
    this.control.onmessage = (event) => { if (!this.closed) this.on.control(event.data); };
    this.pictures.onmessage = (event) => { if (!this.closed) this.on.picture(event.data); };
    if (role === 'host') this.offer();
  }

  sender() {
    return {
      control: (text) => this.sendOn(this.control, text),
      picture: (bytes) => this.pictures.bufferedAmount <= PICTURE_BACKLOG && this.sendOn(this.pictures, bytes),
    };
  }

  sendOn(channel, data) {
    if (this.closed || channel.readyState !== 'open') return false;
    try {
      channel.send(data);
      return true;
    } catch {
      return false;
    }
  }

  async offer() {
    try {
      await this.pc.setLocalDescription(await this.pc.createOffer());
      if (!this.closed) this.signal({ description: this.description() });
    } catch (error) {
      this.fail(error);
    }
  }

  description() {
    const d = this.pc.localDescription;
    return { type: d.type, sdp: d.sdp };
  }

  // A signal from the other page, already checked by readServer().
  async handle(data) {
    if (this.closed) return;
    try {
      if (data.description) {
        const { type } = data.description;
        // Only the host offers, and only the guest answers.
        if ((type === 'offer') !== (this.role === 'guest') || this.described) return;
        await this.pc.setRemoteDescription(data.description);
        this.described = true;
        if (type === 'offer') {
          await this.pc.setLocalDescription(await this.pc.createAnswer());
          if (!this.closed) this.signal({ description: this.description() });
        }
        for (const candidate of this.candidates.splice(0)) await this.addCandidate(candidate);
      } else if (!this.described) {
        this.candidates.push(data.candidate);
      } else {
        await this.addCandidate(data.candidate);
      }
    } catch (error) {
      this.fail(error);
    }
  }

  // A candidate the browser cannot use is dropped: the others may do.
  async addCandidate(candidate) {
    if (candidate === null || this.closed) return;
    try { await this.pc.addIceCandidate(candidate); } catch { /* another candidate may work */ }
  }

  fail(error) {
    if (this.closed) return;
    console.warn('online: ' + error);
    this.close();
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    try { this.pc.close(); } catch { /* closed already */ }
    this.on.close();
  }
}
