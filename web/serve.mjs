// A static file server on 127.0.0.1 for the web build's folder, as web hosts
// serve one: gzip to a browser that accepts it, an ETag on every file and a
// 304 to a repeat visit whose copy is still current; and beside it the
// rendezvous of online play (web/rendezvous.mjs) at /rendezvous, with the
// site's configuration for it at /online.json.
//   node web/serve.mjs FOLDER [PORT] [options]   (PORT 0: any free one; --help)
// The browser tests use serveFolder() to serve it with pages of their own.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { createRendezvous } from './rendezvous.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};
// PNG is compressed already; everything else of the site shrinks with gzip.
const STORED = new Set(['.png']);

// A file's body as the server sends it gzip-compressed (the size test reads
// the site's weight through it too).
export const gzipped = (body) => gzipSync(body, { level: 9 });

// Whether an Accept-Encoding header takes gzip: named, or through "*", with
// a weight above 0 (RFC 9110, 12.5.3). "gzip;q=0" refuses it.
export function acceptsGzip(header) {
  let gzip, star;
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';').map((s) => s.trim());
    let q = 1;
    for (const p of params) if (p.startsWith('q=')) q = Number(p.slice(2));
    if (!(q >= 0)) q = 0;  // an unreadable weight counts as a refusal
    if (name === 'gzip' || name === 'x-gzip') gzip = q;
    else if (name === '*') star = q;
  }
  return (gzip ?? star ?? 0) > 0;
}

// Whether If-None-Match names `etag` (weak comparison, as for GET: a W/
// prefix on either side does not matter), or is "*".
function matches(header, etag) {
  if (!header) return false;
  const bare = (tag) => tag.trim().replace(/^W\//, '');
  return header.split(',').some((tag) => tag.trim() === '*' || bare(tag) === bare(etag));
}

// A file's bytes, its ETags and (made on first need) its gzip form, read
// again whenever its size or time of change differ: a rebuild shows at once.
const cache = new Map();
function load(file) {
  const stat = statSync(file);
  const stamp = stat.size + ':' + stat.mtimeMs;
  let entry = cache.get(file);
  if (!entry || entry.stamp !== stamp) {
    const body = readFileSync(file);
    const hash = createHash('sha256').update(body).digest('base64url').slice(0, 22);
    entry = { stamp, body, etag: `"${hash}"`, gzipEtag: `"${hash}-gz"`, gzip: null };
    cache.set(file, entry);
  }
  return entry;
}

// The ICE servers of a site: the array of RTCIceServer objects in `file`,
// checked, or [] when `file` is not given. Throws, saying why, on a bad one.
export function readIceServers(file) {
  if (!file) return [];
  let list;
  try {
    list = JSON.parse(readFileSync(file, 'utf8'));
  } catch (error) {
    throw new Error(`${file}: ${error.message}`);
  }
  const strings = (v) => typeof v === 'string' || (Array.isArray(v) && v.length > 0 && v.every((u) => typeof u === 'string'));
  const good = Array.isArray(list) && list.every((s) => s && typeof s === 'object' && strings(s.urls)
    && ['username', 'credential'].every((k) => s[k] === undefined || typeof s[k] === 'string'));
  if (!good) throw new Error(`${file}: not an array of ICE servers ({"urls": "turn:host:3478", "username": ..., "credential": ...})`);
  return list;
}

// Serves `folder` on `options.host` (default 127.0.0.1) at `port`; `extra`
// maps paths to HTML of pages that are not files. With `options.rendezvous`
// (true, or the options of createRendezvous) it also runs the rendezvous at
// /rendezvous (server.rendezvous) and answers /online.json with it and
// `options.iceServers` (default []). Resolves to the server once it listens.
export function serveFolder(folder, port = 0, extra = {}, options = {}) {
  const root = resolve(folder);
  const rendezvous = options.rendezvous
    ? createRendezvous(options.rendezvous === true ? {} : options.rendezvous) : null;
  const online = rendezvous && JSON.stringify({ rendezvous: '/rendezvous', iceServers: options.iceServers || [] });
  const server = createServer((request, response) => {
    const fail = (status, headers = {}) => {
      response.writeHead(status, headers);
      response.end();
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405, { Allow: 'GET, HEAD' });
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      return fail(400);
    }
    if (path.includes('\0')) return fail(400);
    if (online && path === '/online.json') {
      response.writeHead(200, { 'Content-Type': TYPES['.json'], 'Cache-Control': 'no-store' });
      response.end(request.method === 'HEAD' ? undefined : online);
      return;
    }
    if (extra[path] !== undefined) {
      response.writeHead(200, { 'Content-Type': TYPES['.html'], 'Cache-Control': 'no-store' });
      response.end(extra[path]);
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) return fail(404);
    const entry = load(file);
    const type = extname(file);
    const gzip = !STORED.has(type) && acceptsGzip(request.headers['accept-encoding']);
    const etag = gzip ? entry.gzipEtag : entry.etag;
    // The browser keeps each file but asks again every time (no-cache): a
    // 304 costs a round trip and no bytes, and a new build is seen at once.
    const headers = { ETag: etag, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    if (matches(request.headers['if-none-match'], etag)) return fail(304, headers);
    if (gzip) entry.gzip ??= gzipped(entry.body);
    const body = gzip ? entry.gzip : entry.body;
    headers['Content-Type'] = TYPES[type] || 'application/octet-stream';
    headers['Content-Length'] = body.length;
    if (gzip) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  if (rendezvous) {
    server.rendezvous = rendezvous;
    server.on('upgrade', (request, socket, head) => {
      socket.on('error', () => {});
      let path = null;
      try {
        path = new URL(request.url, 'http://127.0.0.1').pathname;
      } catch {
        // a request target that is no URL at all: answered below
      }
      if (path === '/rendezvous') rendezvous.handleUpgrade(request, socket, head);
      else socket.end(`HTTP/1.1 ${path === null ? '400 Bad Request' : '404 Not Found'}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    });
    // Its sockets are the server's connections too: they go first, or
    // server.close() would wait for them.
    const close = server.close.bind(server);
    server.close = (done) => {
      rendezvous.close();
      return close(done);
    };
  }
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, options.host || '127.0.0.1', () => done(server));
  });
}

const USAGE = `usage: node serve.mjs FOLDER [PORT] [options]   (FOLDER holds index.html; run \`make web\` first)
  --listen ADDRESS      listen there instead of 127.0.0.1 (0.0.0.0: every address of this
                        machine, for another device on your network)
  --no-rendezvous       no online play: a static site, without /rendezvous and /online.json
  --ice-servers FILE    the STUN and TURN servers for /online.json (default FOLDER/ice-servers.json
                        when it exists, else none)
  --room-expiry-ms N    a room nobody joins ends after N ms (600000)
  --empty-room-ms N     a room with neither member connected ends after N ms (60000)
  --messages-per-second N, --rooms-per-address N, --connections-per-address N,
  --connections N, --rooms N    the rendezvous' bounds (50, 10, 20, 10000, 10000)`;

// The command line: the serveFolder options it asks for, or throws a usage error.
export function optionsFromArgs(args) {
  const numbers = ['room-expiry-ms', 'empty-room-ms', 'messages-per-second', 'rooms-per-address',
    'connections-per-address', 'connections', 'rooms'];
  const { values, positionals } = parseArgs({
    args,
    allowPositionals: true,
    options: {
      listen: { type: 'string' },
      'no-rendezvous': { type: 'boolean' },
      'ice-servers': { type: 'string' },
      help: { type: 'boolean' },
      ...Object.fromEntries(numbers.map((n) => [n, { type: 'string' }])),
    },
  });
  const [folder, port = '8015', ...rest] = positionals;
  if (values.help || !folder || rest.length || !/^\d+$/.test(port)) throw new Error(USAGE);
  const limits = {};
  for (const name of numbers) {
    if (values[name] === undefined) continue;
    if (!/^\d+$/.test(values[name])) throw new Error(`--${name} takes a whole number\n${USAGE}`);
    limits[name.replace(/-(\w)/g, (_, c) => c.toUpperCase())] = Number(values[name]);
  }
  const iceFile = values['ice-servers'] ?? (existsSync(join(folder, 'ice-servers.json')) ? join(folder, 'ice-servers.json') : null);
  return {
    folder,
    port: Number(port),
    host: values.listen || '127.0.0.1',
    rendezvous: values['no-rendezvous'] ? false : { limits },
    iceServers: values['no-rendezvous'] ? [] : readIceServers(iceFile),
    iceFile: values['no-rendezvous'] ? null : iceFile,
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  let options;
  try {
    options = optionsFromArgs(process.argv.slice(2));
    if (!existsSync(join(options.folder, 'index.html'))) throw new Error(USAGE);
  } catch (error) {
    console.error(error.message);
    process.exit(2);
  }
  const server = await serveFolder(options.folder, options.port, {}, options);
  const { port } = server.address();
  const shown = options.host.includes(':') ? `[${options.host}]` : options.host;
  console.log(`Volamo is served at http://${shown}:${port}/ : open it in a browser (Ctrl-C stops)`);
  if (options.host !== '127.0.0.1') {
    const wide = options.host === '0.0.0.0' || options.host === '::';
    const others = wide ? Object.values(networkInterfaces()).flat()
      .filter((a) => a && !a.internal && (a.family === 'IPv4' || options.host === '::'))
      .map((a) => `http://${a.family === 'IPv6' ? `[${a.address}]` : a.address}:${port}/`) : [];
    console.log(`Listening on ${options.host} instead of 127.0.0.1 alone: any device that can reach ` +
      `${wide ? 'this machine' : 'this address'} can open the page${options.rendezvous ? ' and make games' : ''}` +
      (others.length ? `; on your network: ${others.join(' ')}` : ''));
  }
  console.log(options.rendezvous
    ? `Online play: on, at /rendezvous; ICE servers: ${options.iceServers.length ? `${options.iceServers.length} from ${options.iceFile}` : 'none'}`
    : 'Online play: off (--no-rendezvous)');
}
