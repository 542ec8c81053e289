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
