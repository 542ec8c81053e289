// The page as an installed app: its manifest, its service worker's cache, a
// game with the server gone, and a rebuild that replaces the cache without
// ever mixing the files of two builds in one page. Run by `make web-test`
// (node --test) in each browser.
//
// Nothing here waits a fixed time: every wait is for a condition, with a
// generous limit that only a broken page reaches.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../browser.mjs';
import { serveFolder } from '../serve.mjs';
import { closePage, collectErrors } from './pages.mjs';
import { MANIFEST, assemble, buildOf } from '../site.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = process.env.VOLAMO_WEB_BUILD || join(here, '..', '..', 'build-web');
const site = join(build, 'site');
const LIMIT = 60000;  // ms; a condition not met by then is a failure

let browser, work;

before(async () => {
  assert.ok(existsSync(join(site, 'sw.js')), 'no ' + site + '/sw.js (run `make web`)');
  work = mkdtempSync(join(tmpdir(), 'volamo-offline-'));
  browser = await launchBrowser(build, { protocolTimeout: LIMIT * 2 });
});

after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// A second build of the site: the same game with a mark in the page, in
// volamo.js and (as a custom section, which the engine ignores) in
// volamo.wasm; volamo.data stays as it was, as in a rebuild that leaves
// the assets alone. Its worker is written as web/build.sh writes it.
function rebuilt(from, mark) {
  const to = mkdtempSync(join(work, 'site-'));
  for (const name of readdirSync(from)) if (name !== 'sw.js') copyFileSync(join(from, name), join(to, name));
  const html = readFileSync(join(to, 'index.html'), 'utf8');
  writeFileSync(join(to, 'index.html'), html.replace('</body>', `<!-- ${mark} -->\n</body>`));
  writeFileSync(join(to, 'volamo.js'), readFileSync(join(to, 'volamo.js'), 'utf8') + `\n// ${mark}\n`);
  const name = Buffer.from('volamo-build'), payload = Buffer.from(mark);
  const section = Buffer.concat([Buffer.from([0, 1 + name.length + payload.length, name.length]), name, payload]);
  assert.ok(section[1] < 128, 'a one-byte section size');
  writeFileSync(join(to, 'volamo.wasm'), Buffer.concat([readFileSync(join(to, 'volamo.wasm')), section]));
  return { folder: to, name: assemble(to), files: buildOf(to).files };
}

// A server that can be stopped at once, keep-alive connections and all.
async function serve(folder, port = 0) {
  const server = await serveFolder(folder, port);
  return { port: server.address().port, stop: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }) };
}

// A page of the browser whose errors fail its test (closePage).
async function open(origin, path = '/') {
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(origin + path, { waitUntil: 'load' });
  return { page, errors };
}

// Waits until the site's worker is active with the whole build `name` cached.
function waitCached(page, name, count) {
  return page.waitForFunction(async (n, c) => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration?.active || registration.active.state !== 'activated') return false;
    if (!(await caches.keys()).includes(n)) return false;
    return (await (await caches.open(n)).keys()).length === c;
  }, { timeout: LIMIT, polling: 100 }, name, count);
}

// The integrity ("sha256-...") of every file as the page gets it now, from
// wherever its worker answers (or the network, for a page without one).
const filesSeen = (page, names) => page.evaluate(async (list) => {
  const seen = {};
  for (const name of list) {
    const bytes = await (await fetch(name)).arrayBuffer();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    seen[name] = 'sha256-' + btoa(String.fromCharCode(...digest));
  }
  return seen;
}, names);

// Which of `builds` (name -> files) every file the page sees belongs to; a
// mix of two, or a file of none, fails.
async function buildSeen(page, builds) {
  const names = Object.keys(Object.values(builds)[0]);
  const seen = await filesSeen(page, names);
  const whose = Object.entries(builds).filter(([, files]) => names.every((n) => files[n] === seen[n]));
  assert.equal(whose.length, 1, 'the page sees the files of one build: ' + JSON.stringify(seen));
  return whose[0][0];
}

// Starts a game by a key and waits for it to draw.
async function plays(page) {
  await page.waitForFunction(() => window.volamo?.state === 'idle', { timeout: LIMIT });
  await page.keyboard.press('KeyX');
  await page.waitForFunction(() => window.volamo.state === 'playing' && window.volamo.frames >= 10,
    { timeout: LIMIT, polling: 50 });
}

test('the manifest makes an installable app: name, icons at 192 and 512 pixels, landscape, fullscreen', async () => {
  const { port, stop } = await serve(site);
  const session = await open(`http://127.0.0.1:${port}`);
  const { page } = session;
  try {
    const link = await page.$eval('link[rel=manifest]', (l) => l.href);
    const manifest = await page.evaluate((href) => fetch(href).then((r) => r.json()), link);
    assert.deepEqual(manifest, MANIFEST);
    assert.equal(manifest.name, 'Volamo');
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      assert.ok(icon, `an icon of ${size}`);
      const drawn = await page.evaluate(async (src) => {
        const image = await createImageBitmap(await (await fetch(src)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const alpha = (x, y) => context.getImageData(x, y, 1, 1).data[3];
        return { width: image.width, height: image.height, corner: alpha(0, 0), middle: alpha(image.width >> 1, image.height >> 1) };
      }, new URL(icon.src, link).href);
      assert.deepEqual(drawn, { width: size, height: size, corner: 0, middle: 255 }, icon.src);
    }
    await closePage(session);
  } finally {
    await stop();
  }
});

test('after one visit, with the server stopped, a reload and a new tab play', async () => {
  const { name, files } = buildOf(site);
  assert.match(readFileSync(join(site, 'sw.js'), 'utf8'), new RegExp(`"${name}"`), 'sw.js names the build it caches');
  const { port, stop } = await serve(site);
  const origin = `http://127.0.0.1:${port}`;
  const first = await open(origin);
  let stopped = false;
  try {
    await waitCached(first.page, name, Object.keys(files).length);
    await stop();
    stopped = true;
    await first.page.reload({ waitUntil: 'load' });
    assert.ok(await first.page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker serves the page');
    await plays(first.page);
    assert.equal(await buildSeen(first.page, { [name]: files }), name);
    await closePage(first);
    const second = await open(origin, '/?from=home-screen');
    await plays(second.page);
    await closePage(second);
  } finally {
    if (!stopped) await stop();
  }
});

test('after a rebuild the new files replace the old, and no page mixes the two', async () => {
  const a = rebuilt(site, 'build A'), b = rebuilt(site, 'build B');
  assert.notEqual(a.name, b.name, 'another build, another cache');
  const builds = { [a.name]: a.files, [b.name]: b.files };
  let server = await serve(a.folder);
  const port = server.port, origin = `http://127.0.0.1:${port}`;
  try {
    const first = await open(origin);
    await waitCached(first.page, a.name, Object.keys(a.files).length);
    await closePage(first);
    // The rebuild: the same address, the new folder.
    await server.stop();
    server = await serve(b.folder, port);
    // A page opened now is still the old build's, whole, and it keeps to
    // it while the new build's worker installs beside it and after.
    const old = await open(origin);
    assert.equal(await buildSeen(old.page, builds), a.name, 'the first visit after the rebuild: the build installed');
    await old.page.waitForFunction(async (n) => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration?.waiting?.state === 'installed' && (await caches.keys()).includes(n);
    }, { timeout: LIMIT, polling: 100 }, b.name);
    await plays(old.page);
    assert.equal(await buildSeen(old.page, builds), a.name, 'with the new build waiting: still the old one, whole');
    assert.match(await old.page.content(), /build A/);
    await closePage(old);
    // Once no page of the old build is open, the new one takes over: the
    // next visit is the new build, whole, and the old cache is gone.
    let seen;
    for (let visit = 1; seen !== b.name; ++visit) {
      assert.ok(visit <= 20, 'the new build never took over');
      const next = await open(origin);
      seen = await buildSeen(next.page, builds);
      if (seen === b.name) {
        assert.match(await next.page.content(), /build B/);
        await plays(next.page);
        await next.page.waitForFunction(async (n) =>
          JSON.stringify((await caches.keys()).filter((k) => k.startsWith('volamo-'))) === JSON.stringify([n]),
        { timeout: LIMIT, polling: 100 }, b.name);
      }
      await closePage(next);
    }
  } finally {
    await server.stop();
  }
});
