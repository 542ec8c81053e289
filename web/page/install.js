// Makes the page an app a phone can put on its home screen and play without
// a network: the manifest (manifest.webmanifest, linked from index.html)
// names it and its icons, and the service worker sw.js, registered here,
// keeps the files of the build in a cache of their own.
'use strict';

(function () {
  // Service workers exist only on https and on the local machine.
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  window.addEventListener('load', () => {
    // The worker fetches every file of the build once; where the page has a
    // promise of its own files (volamo.ready), after them, so that the two
    // never download the same bytes at once.
    const ready = window.volamo && window.volamo.ready;
    Promise.resolve(ready).catch(() => {}).then(() => navigator.serviceWorker.register('sw.js'))
      .catch((error) => console.warn('Volamo: no offline play (' + error + ')'));
  });
})();
