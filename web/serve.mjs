// A static file server on 127.0.0.1 for the web build's folder, as any web
// host would serve it: the files as they are, no special headers.
//   node web/serve.mjs FOLDER [PORT]   serves FOLDER (PORT 0: any free one)
// The browser tests use serveFolder() to serve it with pages of their own.
import { createServer } from 'node:http';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Serves `folder` on 127.0.0.1:`port`; `extra` maps paths to HTML of pages
// that are not files. Resolves to the server once it listens.
export function serveFolder(folder, port = 0, extra = {}) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400);
      response.end();
      return;
    }
    if (extra[path] !== undefined) {
      response.writeHead(200, { 'Content-Type': TYPES['.html'] });
      response.end(extra[path]);
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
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
