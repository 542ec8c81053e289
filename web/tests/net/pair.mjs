// Two pages for the network cases: the site served by `make play-web`'s own
// server (web/serve.mjs, with the rendezvous) inside one namespace of the
// rig, and a headless chromium in each namespace, so that everything the
// two pages say to each other and to the server crosses the rig's wire.
// Also for loopback (no rig): the same pieces on 127.0.0.1.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { findBrowser, launchChromium } from '../../browser.mjs';
import { wrapperIn, theRig } from './rig.mjs';

const web = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const START_MS = 30000;

// Starts web/serve.mjs on `addr`:`port` for `build`'s site, with
// `iceServers` as the site's ICE servers, in the namespace of `side` (none:
// this machine's own). Resolves to { url, stop() } once it listens.
export async function startSite(build, { addr = '127.0.0.1', port = 0, side = null, iceServers = [], dir, args = [] }) {
  const iceFile = join(dir, `ice-servers-${process.pid}-${Date.now()}.json`);
  writeFileSync(iceFile, JSON.stringify(iceServers));
  const command = [process.execPath, join(web, 'serve.mjs'), join(build, 'site'), String(port),
    '--listen', addr, '--ice-servers', iceFile, ...args];
  const child = side
    ? spawn('ip', ['netns', 'exec', theRig().ns[side], ...command], { stdio: ['ignore', 'pipe', 'inherit'] })
    : spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((done) => child.once('exit', done));
  const url = await new Promise((done, failed) => {
    const timer = setTimeout(() => failed(new Error('serve.mjs did not start')), START_MS);
    createInterface({ input: child.stdout }).on('line', (line) => {
      const served = /served at (http:\S+)/.exec(line);
      if (served) { clearTimeout(timer); done(served[1]); }
    });
    exited.then((code) => { clearTimeout(timer); failed(new Error(`serve.mjs exited with ${code}`)); });
  });
  return {
    url,
    stop: async () => { child.kill(); await exited; },
  };
}

// Starts chromium in the namespace of `side` (none: this machine's own).
export async function launchIn(build, side = null) {
  if (!side) return launchChromium(build);
  const saved = process.env.CHROMIUM;
  process.env.CHROMIUM = wrapperIn(side, findBrowser('chromium'));
  try {
    return await launchChromium(build);
  } finally {
    if (saved === undefined) delete process.env.CHROMIUM; else process.env.CHROMIUM = saved;
  }
}

// Before the page's scripts: every RTCPeerConnection the page makes is kept
// in window.__peers for the test to read its statistics, and with `relay`
// takes relay candidates only (iceTransportPolicy "relay"), whatever the
// page asks. The pictures channel's messages are logged as they go and
// come: window.__pictures.sent and .got, each {t (performance.now(), ms),
// g (game), n (picture number)}, read from the message's own bytes (the
// game number at byte 4, the picture's at byte 8, little-endian).
export async function watchPeers(page, { relay = false } = {}) {
  await page.evaluateOnNewDocument((relayOnly) => {
    const Real = window.RTCPeerConnection;
    window.__peers = [];
    const log = window.__pictures = { sent: [], got: [] };
    const picture = (data) => {
      if (!(data instanceof ArrayBuffer) && !ArrayBuffer.isView(data)) return null;
      const bytes = data instanceof ArrayBuffer ? new DataView(data) : new DataView(data.buffer, data.byteOffset, data.byteLength);
      return bytes.byteLength >= 12 ? { t: performance.now(), g: bytes.getUint32(4, true), n: bytes.getUint32(8, true) } : null;
    };
    function Watched(config = {}, ...rest) {
      const pc = new Real(relayOnly ? { ...config, iceTransportPolicy: 'relay' } : config, ...rest);
      window.__peers.push(pc);
      const create = pc.createDataChannel.bind(pc);
      pc.createDataChannel = (label, options) => {
        const channel = create(label, options);
        if (label === 'pictures') {
          const send = channel.send.bind(channel);
          channel.send = (data) => {
            const result = send(data);
            const p = picture(data);
            if (p) log.sent.push(p);
            return result;
          };
          channel.addEventListener('message', (event) => {
            const p = picture(event.data);
            if (p) log.got.push(p);
          });
        }
        return channel;
      };
      return pc;
    }
    Watched.prototype = Real.prototype;
    Object.setPrototypeOf(Watched, Real);
    window.RTCPeerConnection = Watched;
  }, relay);
}

// In the page: the types of both ends of the candidate pair that each of
// the page's peer connections uses now, e.g. [['relay', 'relay']].
export const pairsInUse = (page) => page.evaluate(async () => {
  const ends = [];
  for (const pc of window.__peers) {
    const stats = [...(await pc.getStats()).values()];
    const transport = stats.find((s) => s.type === 'transport' && s.selectedCandidatePairId);
    const pair = transport && stats.find((s) => s.id === transport.selectedCandidatePairId);
    const byId = (id) => stats.find((s) => s.id === id);
    if (pair) ends.push([byId(pair.localCandidateId).candidateType, byId(pair.remoteCandidateId).candidateType]);
  }
  return ends;
});
