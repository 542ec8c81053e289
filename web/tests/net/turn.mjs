// Debian's coturn for a test: on 127.0.0.1 only, with a configuration, a
// user database, a pid file and a log of its own in a temporary folder, and
// fixed long-term credentials of the test's.
//   startTurn() -> { port, iceServer, config, log, stop() }
// By hand: `node web/tests/net/turn.mjs [PORT]` starts one, prints the
// ice-servers.json that points a site at it, and stops on Ctrl-C.
import { spawn } from 'node:child_process';
import { createSocket } from 'node:dgram';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const TURN_USER = 'volamo-test';
export const TURN_PASSWORD = 'not-a-secret-of-any-real-server';
export const TURN_REALM = 'volamo.test';
const READY_TRIES = 200;   // STUN requests, READY_GAP_MS apart, before giving up
const READY_GAP_MS = 50;
const STOP_MS = 5000;

// A port free on 127.0.0.1 for both UDP and TCP just now.
async function freePort() {
  for (let i = 0; i < 20; i++) {
    const port = await new Promise((done, failed) => {
      const server = createServer().once('error', failed).listen(0, '127.0.0.1', () => {
        const { port: p } = server.address();
        server.close(() => done(p));
      });
    });
    const udpFree = await new Promise((done) => {
      const socket = createSocket('udp4').once('error', () => done(false));
      socket.bind(port, '127.0.0.1', () => socket.close(() => done(true)));
    });
    // coturn takes the next port too (its alternative address).
    if (udpFree && port < 65535) return port;
  }
  throw new Error('turn: no free port on 127.0.0.1');
}

// The configuration: STUN and TURN over UDP and TCP on 127.0.0.1:`port`,
// relaying from 127.0.0.1 (and to it: the test's peers are on loopback),
// no TLS, no command line interface, no web admin.
export function turnConfig({ port, dir, user = TURN_USER, password = TURN_PASSWORD }) {
  return [
    'listening-ip=127.0.0.1',
    'relay-ip=127.0.0.1',
    `listening-port=${port}`,
    'min-port=49152',
    'max-port=65535',
    'allow-loopback-peers',
    'no-multicast-peers',
    'fingerprint',
    'lt-cred-mech',
    `realm=${TURN_REALM}`,
    `user=${user}:${password}`,
    `userdb=${join(dir, 'turndb')}`,
    'no-tls',
    'no-dtls',
    'no-cli',
    'no-software-attribute',
    `pidfile=${join(dir, 'turnserver.pid')}`,
    `log-file=${join(dir, 'turnserver.log')}`,
    'simple-log',
    'no-stdout-log',
    '',
  ].join('\n');
}

// Whether a STUN binding request to 127.0.0.1:`port` is answered within `ms`.
function stunAnswers(port, ms) {
  return new Promise((done) => {
    const socket = createSocket('udp4');
    const request = Buffer.alloc(20);
    request.writeUInt16BE(0x0001, 0);       // Binding request, no attributes
    request.writeUInt32BE(0x2112a442, 4);   // the magic cookie
    randomBytes(12).copy(request, 8);       // the transaction
    const finish = (answered) => { clearTimeout(timer); socket.close(); done(answered); };
    const timer = setTimeout(() => finish(false), ms);
    socket.on('message', (m) => {
      if (m.length >= 20 && m.readUInt16BE(0) === 0x0101 && m.subarray(8, 20).equals(request.subarray(8, 20))) finish(true);
    });
    socket.on('error', () => finish(false));
    socket.send(request, port, '127.0.0.1');
  });
}

export async function startTurn({ port, user = TURN_USER, password = TURN_PASSWORD } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'volamo-turn-'));
  port ??= await freePort();
  const config = join(dir, 'turnserver.conf');
  writeFileSync(config, turnConfig({ port, dir, user, password }));
  const child = spawn('turnserver', ['-c', config], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
  let gone = null;
  exited.then((how) => { gone = how; });
  const log = () => { try { return readFileSync(join(dir, 'turnserver.log'), 'utf8'); } catch { return ''; } };
  const stop = async () => {
    if (!gone) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_MS);
      await exited;
      clearTimeout(timer);
    }
    rmSync(dir, { recursive: true, force: true });
  };
  for (let i = 0; i < READY_TRIES && !gone; i++) {
    if (await stunAnswers(port, READY_GAP_MS)) {
      return {
        port,
        config,
        log,
        stop,
        iceServer: { urls: [`turn:127.0.0.1:${port}?transport=udp`], username: user, credential: password },
      };
    }
  }
  const why = gone ? `exited (${gone.code ?? gone.signal})` : `did not answer STUN on 127.0.0.1:${port}`;
  const text = log() + stderr;
  await stop();
  throw new Error(`turnserver ${why}:\n${text.slice(-2000)}`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const port = process.argv[2] ? Number(process.argv[2]) : undefined;
  const turn = await startTurn({ port });
  console.log(`coturn on 127.0.0.1:${turn.port} (config ${turn.config}); an ice-servers.json for it:`);
  console.log(JSON.stringify([turn.iceServer], null, 2));
  const stop = () => turn.stop().then(() => process.exit(0));
  process.on('SIGINT', stop).on('SIGTERM', stop);
}
