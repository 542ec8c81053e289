// The server of `make play-web` (web/serve.mjs) under plain HTTP requests:
// gzip only to a client that accepts it, 304 to a repeat request whose copy
// is current, bad requests answered as such, and nothing but 127.0.0.1.
// No browser: run by `make web-test` (node --test) before the browser tests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { networkInterfaces, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { acceptsGzip, serveFolder } from '../serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const serveScript = join(here, '..', 'serve.mjs');

// A small site: a page, a script, a binary that compresses well, a PNG (kept
// as it is) and a folder.
const html = '<!doctype html><title>t</title>' + '<p>volamo</p>'.repeat(200);
const wasm = Buffer.alloc(64 * 1024, 7);
const png = Buffer.from('89504e470d0a1a0a' + '00'.repeat(300), 'hex');
let folder, server, port;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'volamo-serve-'));
  mkdirSync(join(folder, 'sub'));
  writeFileSync(join(folder, 'index.html'), html);
  writeFileSync(join(folder, 'game.wasm'), wasm);
  writeFileSync(join(folder, 'icon.png'), png);
  writeFileSync(join(folder, 'sub', 'index.html'), 'inner');
  writeFileSync(join(dirname(folder), 'volamo-serve-outside.txt'), 'secret');
  server = await serveFolder(folder, 0);
  port = server.address().port;
});

after(() => {
  server?.close();
  rmSync(folder, { recursive: true, force: true });
  rmSync(join(dirname(folder), 'volamo-serve-outside.txt'), { force: true });
});

// One request as given (path sent unparsed); answers status, headers, body.
function get(path, headers = {}, method = 'GET') {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => done({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', fail);
    req.end();
  });
}

// The bytes a client sees once it undoes the content coding.
const decoded = (r) => (r.headers['content-encoding'] === 'gzip' ? gunzipSync(r.body) : r.body);

test('Accept-Encoding decides gzip or the file as it is', async () => {
  const cases = [
    { accept: undefined, gzip: false },
    { accept: 'gzip', gzip: true },
    { accept: 'gzip, deflate, br', gzip: true },
    { accept: 'br;q=1.0, GZip;q=0.5', gzip: true },
    { accept: 'x-gzip', gzip: true },
    { accept: '*', gzip: true },
    { accept: 'br, deflate', gzip: false },
    { accept: 'identity', gzip: false },
    { accept: 'gzip;q=0', gzip: false },
    { accept: 'gzip;q=0.000, *', gzip: false },
    { accept: '*;q=0', gzip: false },
    { accept: 'gzip;q=nonsense', gzip: false },
  ];
  for (const c of cases) {
    assert.equal(acceptsGzip(c.accept), c.gzip, `acceptsGzip(${c.accept})`);
    for (const [path, bytes, type] of [['/', Buffer.from(html), 'text/html'], ['/game.wasm', wasm, 'application/wasm']]) {
      const r = await get(path, c.accept === undefined ? {} : { 'Accept-Encoding': c.accept });
      const what = `${path} with Accept-Encoding ${c.accept}`;
      assert.equal(r.status, 200, what);
      assert.equal(r.headers['content-encoding'], c.gzip ? 'gzip' : undefined, what);
      assert.equal(Number(r.headers['content-length']), r.body.length, what + ': length as sent');
      assert.ok(!c.gzip || r.body.length < bytes.length / 4, what + ': smaller');
      assert.deepEqual(decoded(r), bytes, what);
      assert.match(r.headers['content-type'], new RegExp('^' + type), what);
      assert.match(r.headers.vary || '', /accept-encoding/i, what + ': caches keep the two apart');
    }
  }
  // Compressed already: sent as it is even when gzip is welcome.
  const r = await get('/icon.png', { 'Accept-Encoding': 'gzip' });
  assert.equal(r.headers['content-encoding'], undefined);
  assert.deepEqual(r.body, png);
  // HEAD: the headers of GET, no body.
  const head = await get('/game.wasm', { 'Accept-Encoding': 'gzip' }, 'HEAD');
  const full = await get('/game.wasm', { 'Accept-Encoding': 'gzip' });
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.equal(head.headers['content-length'], full.headers['content-length']);
  assert.equal(head.headers.etag, full.headers.etag);
});

test('a repeat request with the ETag it was given gets 304, until the file changes', async () => {
  for (const accept of [{}, { 'Accept-Encoding': 'gzip' }]) {
    const first = await get('/game.wasm', accept);
    const etag = first.headers.etag;
    assert.match(etag, /^"[^"]+"$/, 'a strong ETag');
    assert.equal(first.headers['cache-control'], 'no-cache', 'kept, but asked for again each time');
    for (const tag of [etag, 'W/' + etag, `"other", ${etag}`, '*']) {
      const again = await get('/game.wasm', { ...accept, 'If-None-Match': tag });
      assert.equal(again.status, 304, `If-None-Match: ${tag}`);
      assert.equal(again.body.length, 0);
      assert.equal(again.headers.etag, etag);
    }
    const stale = await get('/game.wasm', { ...accept, 'If-None-Match': '"other"' });
    assert.equal(stale.status, 200, 'another ETag: the file again');
    assert.deepEqual(decoded(stale), wasm);
  }
  // The gzip form and the plain one are different bytes: different tags, so
  // a cache never answers one with the other.
  const plain = await get('/', {});
  const zipped = await get('/', { 'Accept-Encoding': 'gzip' });
  assert.notEqual(plain.headers.etag, zipped.headers.etag);
  assert.equal((await get('/', { 'If-None-Match': zipped.headers.etag })).status, 200);
  // A rebuild: the same name, new bytes.
  writeFileSync(join(folder, 'sub', 'index.html'), 'before');
  const before = await get('/sub/');
  writeFileSync(join(folder, 'sub', 'index.html'), 'after, longer');
  const after = await get('/sub/', { 'If-None-Match': before.headers.etag });
  assert.equal(after.status, 200);
  assert.equal(after.body.toString(), 'after, longer');
  assert.notEqual(after.headers.etag, before.headers.etag);
});

test('bad requests stay bad requests, whatever the caching headers say', async () => {
  const cases = [
    { path: '/%E0%A4%A', status: 400, what: 'broken percent-encoding' },
    { path: '/index.html%00.png', status: 400, what: 'a NUL in the path' },
    { path: '/missing.js', status: 404, what: 'no such file' },
    { path: '/sub', status: 404, what: 'a folder without its slash' },
    { path: '/%2e%2e/volamo-serve-outside.txt', status: 404, what: 'a path out of the folder' },
    { path: '/..%2fvolamo-serve-outside.txt', status: 404, what: 'an escaped slash out of the folder' },
    { path: '/', method: 'POST', status: 405, what: 'POST' },
    { path: '/', method: 'DELETE', status: 405, what: 'DELETE' },
  ];
  for (const c of cases) {
    for (const headers of [{}, { 'Accept-Encoding': 'gzip', 'If-None-Match': '*' }]) {
      const r = await get(c.path, headers, c.method);
      assert.equal(r.status, c.status, `${c.what} (${JSON.stringify(headers)})`);
      assert.equal(r.headers.etag, undefined, c.what + ': no ETag');
      assert.ok(!r.body.includes('secret'), c.what);
    }
  }
  assert.equal((await get('/', {}, 'POST')).headers.allow, 'GET, HEAD');
});

// Answers whether a TCP connection to host:port is accepted.
const reachable = (host, p) => new Promise((done) => {
  const socket = connect({ host, port: p });
  socket.once('connect', () => { socket.destroy(); done(true); });
  socket.once('error', () => done(false));
});

test('the server listens on 127.0.0.1 alone, as `make play-web` starts it too', async () => {
  assert.equal(server.address().address, '127.0.0.1');
  assert.equal(await reachable('127.0.0.1', port), true);
  // Every other address of this machine, IPv6 loopback included.
  const others = Object.values(networkInterfaces()).flat()
    .filter((a) => a && a.address !== '127.0.0.1').map((a) => a.address.split('%')[0]);
  for (const address of others) {
    assert.equal(await reachable(address, port), false, `reachable on ${address}`);
  }
  // The command line: it says where it listens, and serves there.
  const child = spawn(process.execPath, [serveScript, folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const line = await new Promise((done, fail) => {
      let out = '';
      child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) done(out); });
      child.once('exit', (code) => fail(new Error('serve.mjs exited with ' + code)));
    });
    const url = line.match(/http:\/\/([\d.]+):(\d+)\//);
    assert.ok(url, line);
    assert.equal(url[1], '127.0.0.1');
    const saved = port;
    port = Number(url[2]);
    try {
      assert.equal((await get('/')).status, 200);
    } finally {
      port = saved;
    }
  } finally {
    child.kill();
  }
  // Without a folder holding index.html it says how to use it, and fails.
  const usage = spawn(process.execPath, [serveScript, join(folder, 'sub', 'none')], { stdio: 'ignore' });
  assert.equal(await new Promise((done) => usage.once('exit', done)), 2);
});

// serve.mjs started as `make play-web` does, with `args`; answers its port,
// what it printed up to the line that says whether online play is on, and a
// way to stop it.
async function started(args) {
  const child = spawn(process.execPath, [serveScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const text = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error('serve.mjs said nothing: ' + err)), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      if (/Online play: .*\n/.test(out)) { clearTimeout(timer); done(out); }
    });
    child.once('exit', (code) => { clearTimeout(timer); fail(new Error(`serve.mjs exited with ${code}: ${err}`)); });
  });
  return { text, port: Number(text.match(/:(\d+)\//)[1]), stop: () => child.kill() };
}

// Answers the exit status and error output of serve.mjs given `args`.
const fails = (args) => new Promise((done) => {
  const child = spawn(process.execPath, [serveScript, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  child.once('exit', (code) => done({ code, err }));
});

// Whether a WebSocket handshake at `path` of 127.0.0.1:`p` is taken (101).
const upgrades = (p, path) => new Promise((done, fail) => {
  const req = request({ host: '127.0.0.1', port: p, path, headers: {
    Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==',
  } });
  req.once('upgrade', (res, socket) => { socket.destroy(); done(res.statusCode); });
  req.once('response', (res) => { res.resume(); done(res.statusCode); });
  req.once('error', (e) => (e.code === 'ECONNRESET' ? done('reset') : fail(e)));
  req.end();
});

test('/online.json and /rendezvous with the rendezvous, neither without it', async () => {
  const ice = [{ urls: 'stun:127.0.0.1:3478' }, { urls: ['turn:127.0.0.1:3478?transport=udp'], username: 'u', credential: 'c' }];
  const withIt = await serveFolder(folder, 0, {}, { rendezvous: true, iceServers: ice });
  const saved = port;
  try {
    port = withIt.address().port;
    const r = await get('/online.json');
    assert.equal(r.status, 200);
    assert.match(r.headers['content-type'], /^application\/json/);
    assert.equal(r.headers['cache-control'], 'no-store');
    assert.deepEqual(JSON.parse(r.body), { rendezvous: '/rendezvous', iceServers: ice });
    assert.equal(await upgrades(port, '/rendezvous'), 101);
    assert.equal(await upgrades(port, '/rendezvous?x=1'), 101);
    assert.equal(await upgrades(port, '/other'), 404);
    // A request target that is no URL: refused, and the server goes on.
    assert.equal(await upgrades(port, 'http://['), 400);
    assert.equal(await upgrades(port, '/rendezvous'), 101);
    assert.equal((await get('/')).status, 200, 'the site as before');
    // Without ICE servers: an empty list.
    const plain = await serveFolder(folder, 0, {}, { rendezvous: true });
    port = plain.address().port;
    assert.deepEqual(JSON.parse((await get('/online.json')).body), { rendezvous: '/rendezvous', iceServers: [] });
    plain.close();
  } finally {
    withIt.close();
    port = saved;
  }
  // The static server of the other tests: no online play.
  assert.equal((await get('/online.json')).status, 404);
  assert.notEqual(await upgrades(port, '/rendezvous'), 101);
});

test('the command line: ICE servers from the site or a file, --no-rendezvous, --listen', async () => {
  const ice = [{ urls: 'turn:127.0.0.1:3478', username: 'volamo', credential: 'secret' }];
  const iceFile = join(folder, '..', 'volamo-serve-ice.json');
  writeFileSync(iceFile, JSON.stringify(ice));
  const saved = port;
  try {
    // The default, as `make play-web`: online play on, no ICE servers, 127.0.0.1 alone.
    let s = await started([folder, '0']);
    port = s.port;
    assert.match(s.text, /^Volamo is served at http:\/\/127\.0\.0\.1:\d+\//);
    assert.doesNotMatch(s.text, /Listening on/);
    assert.match(s.text, /Online play: on.*ICE servers: none/);
    assert.deepEqual(JSON.parse((await get('/online.json')).body).iceServers, []);
    s.stop();
    // --ice-servers FILE.
    s = await started([folder, '0', '--ice-servers', iceFile]);
    port = s.port;
    assert.deepEqual(JSON.parse((await get('/online.json')).body), { rendezvous: '/rendezvous', iceServers: ice });
    s.stop();
    // The site's own ice-servers.json.
    writeFileSync(join(folder, 'ice-servers.json'), JSON.stringify(ice));
    s = await started([folder, '0']);
    port = s.port;
    assert.deepEqual(JSON.parse((await get('/online.json')).body).iceServers, ice);
    s.stop();
    // --no-rendezvous: a static site, as any static host serves it.
    s = await started([folder, '0', '--no-rendezvous']);
    port = s.port;
    assert.match(s.text, /Online play: off/);
    assert.equal((await get('/online.json')).status, 404);
    assert.notEqual(await upgrades(port, '/rendezvous'), 101);
    assert.equal((await get('/')).status, 200);
    s.stop();
    // --listen another address: it says so, serves there and not on 127.0.0.1.
    s = await started([folder, '0', '--listen', '127.0.0.2']);
    assert.match(s.text, /^Volamo is served at http:\/\/127\.0\.0\.2:\d+\//);
    assert.match(s.text, /\nListening on 127\.0\.0\.2 instead of 127\.0\.0\.1 alone: any device that can reach this address can open the page and make games\n/);
    assert.equal(await reachable('127.0.0.2', s.port), true);
    assert.equal(await reachable('127.0.0.1', s.port), false);
    s.stop();
    // Bad ICE servers and bad options: said, and no server.
    writeFileSync(iceFile, '{"urls": "stun:x"}');
    let f = await fails([folder, '0', '--ice-servers', iceFile]);
    assert.equal(f.code, 2);
    assert.match(f.err, /volamo-serve-ice\.json: not an array of ICE servers/);
    writeFileSync(iceFile, '[{"urls": "stun:x"');
    f = await fails([folder, '0', '--ice-servers', iceFile]);
    assert.equal(f.code, 2);
    assert.match(f.err, /volamo-serve-ice\.json: .*JSON/);
    for (const args of [[folder, 'x'], [folder, '0', '--rooms', 'many'], [folder, '0', '--unknown'], [folder, '0', 'extra']]) {
      assert.equal((await fails(args)).code, 2, args.join(' '));
    }
  } finally {
    port = saved;
    rmSync(iceFile, { force: true });
    rmSync(join(folder, 'ice-servers.json'), { force: true });
  }
});
