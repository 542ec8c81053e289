// A static file server on 127.0.0.1 for the web build's folder, as web hosts
// serve one: gzip to a browser that accepts it, an ETag on every file and a
// 304 to a repeat visit whose copy is still current.
//   node web/serve.mjs FOLDER [PORT]   serves FOLDER (PORT 0: any free one)
// The browser tests use serveFolder() to serve it with pages of their own.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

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

// Serves `folder` on 127.0.0.1:`port`; `extra` maps paths to HTML of pages
// that are not files. Resolves to the server once it listens.
export function serveFolder(folder, port = 0, extra = {}) {
  const root = resolve(folder);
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
    if (gzip) entry.gzip ??= gzipSync(entry.body, { level: 9 });
    const body = gzip ? entry.gzip : entry.body;
    headers['Content-Type'] = TYPES[type] || 'application/octet-stream';
    headers['Content-Length'] = body.length;
    if (gzip) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port = '8015'] = process.argv.slice(2);
  if (!folder || !existsSync(join(folder, 'index.html'))) {
    console.error('usage: node serve.mjs FOLDER [PORT]  (FOLDER holds index.html; run `make web` first)');
    process.exit(2);
  }
  const server = await serveFolder(folder, Number(port));
  console.log(`Volamo is served at http://127.0.0.1:${server.address().port}/ : open it in a browser (Ctrl-C stops)`);
}
