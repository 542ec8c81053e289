// The page's service worker: keeps every file of one build of the site in a
// cache named after that build, and serves the page from it, network or not.
// site.mjs writes BUILD (the cache's name) and FILES (each file's path
// relative to this script and its SHA-256 as subresource integrity) above
// this text when it assembles the site.
//
// One build, never a mix: a page is served by one worker for its whole life
// (this worker neither skips waiting nor claims pages), every file it serves
// comes from its own cache, and a file missing there is fetched only if its
// bytes are this build's. A new build's worker installs beside the old one
// (a file of another build fails its integrity check and the install with
// it), waits until no page of the old one is open, then deletes the old cache.
'use strict';

const PREFIX = 'volamo-';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(BUILD).then((cache) => Promise.all(Object.entries(FILES).map(([name, integrity]) =>
    // The browser's own cache first (a 304 costs no bytes); a stale copy
    // there fails the integrity check and is fetched again past it.
    fetch(new Request(name, { integrity }))
      .catch(() => fetch(new Request(name, { integrity, cache: 'reload' })))
      .then((response) => {
        if (!response.ok) throw new Error(name + ': ' + response.status);
        return cache.put(name, response);
      }))))
    .catch((error) => caches.delete(BUILD).then(() => { throw error; })));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith(PREFIX) && name !== BUILD)
    .map((name) => caches.delete(name)))));
});

// The site's folder, where this script lives: '/' or '/games/volamo/'.
const base = new URL('./', self.location.href).pathname;

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(base)) return;
  const name = url.pathname.slice(base.length) || 'index.html';
  if (!(name in FILES)) return;  // not the page's: the network as usual
  event.respondWith(caches.open(BUILD)
    .then((cache) => cache.match(name))
    .then((cached) => cached || fetch(new Request(name, { integrity: FILES[name] }))));
});
