// Two pages playing online, for the network cases and their benchmark: a
// host page that makes a room and a guest page that opens its link, each
// watched (watch.mjs, and pair.mjs's peer connections), and what the tests
// do with them: start a game, hold a guest key until the host's bat gets
// somewhere, read what each page says.
import { collectErrors } from '../pages.mjs';
import { installWatch } from './watch.mjs';
import { watchPeers } from './pair.mjs';

export const LIMIT = 60000;  // ms; a condition not met by then is a failure
export const TEXTS = {
  stalled: 'Connection lost, reconnecting\u2026',
  lost: 'The connection was lost',
};

// A page of `browser` at `url`, watched, with `relay` as watchPeers takes it.
export async function openWatched(browser, url, { relay = false } = {}) {
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.setViewport({ width: 960, height: 720 });
  await installWatch(page);
  await watchPeers(page, { relay });
  await page.goto(url);
  return { page, errors };
}

// What the page says now, and its online state: for a failure's message.
export const saying = (page) => page.evaluate(() => JSON.stringify({
  said: Object.fromEntries(['online-bar', 'online-status', 'text'].map((id) => {
    const e = document.getElementById(id);
    return [id, e && e.checkVisibility() ? e.textContent : null];
  })),
  state: window.volamo?.state,
  online: window.volamo?.online && { ...window.volamo.online, dropped: undefined },
}));

// Waits until the page says `text` (over the game or on the prompt), where
// it can be seen.
export async function waitSays(page, text, timeout = LIMIT) {
  try {
    await page.waitForFunction((t) => ['online-bar', 'online-status', 'text']
      .some((id) => { const e = document.getElementById(id); return e && e.checkVisibility() && e.textContent.includes(t); }),
    { timeout, polling: 50 }, text);
  } catch (error) {
    throw new Error(`the page did not say "${text}" within ${timeout} ms: ${await saying(page).catch(() => '?')}`);
  }
}

// The host makes a room at `url` and the guest opens its link; resolves
// once both say they are connected.
export async function meet(hostBrowser, guestBrowser, url, options = {}) {
  const host = await openWatched(hostBrowser, url, options);
  await host.page.waitForFunction(() => window.volamo?.online?.offered && !document.getElementById('online').hidden,
    { timeout: LIMIT });
  await host.page.click('#online');
  await host.page.waitForSelector('#online-start:not([hidden])', { timeout: LIMIT });
  await host.page.click('#online-start');
  await host.page.waitForFunction(() => /#room=/.test(document.getElementById('online-link')?.value || ''), { timeout: LIMIT });
  const link = await host.page.$eval('#online-link', (e) => e.value);
  const guest = await openWatched(guestBrowser, link, options);
  await waitSays(host.page, 'You host');
  await waitSays(guest.page, 'Your friend hosts');
  return { host, guest, link };
}

// The host starts a game from the prompt; resolves once the guest shows
// its first picture.
export async function startGame({ host, guest }) {
  await host.page.keyboard.press('Space');
  await host.page.waitForFunction(() => window.volamo.state === 'playing', { timeout: LIMIT });
  await guest.page.waitForFunction(() => window.__net.frames.some((f) => f.n > 0), { timeout: LIMIT, polling: 50 });
}

// The row of the right bat's centre in the newest frame of `page`.
export const rightBat = (page) => page.evaluate(() => window.__net.frames.at(-1)?.r ?? -1);

// Waits until the newest frame of `page` has the right bat where `where`
// (a predicate's source, of the row) says.
export const waitRightBat = (page, where, timeout = LIMIT) => page.waitForFunction(
  `(${where})(window.__net.frames.at(-1)?.r ?? -1)`, { timeout, polling: 20 });

// The guest holds `key` until the host's right bat is where `where` says.
export async function holdUntil({ host, guest }, key, where) {
  await guest.page.keyboard.down(key);
  try {
    await waitRightBat(host.page, where);
  } finally {
    await guest.page.keyboard.up(key);
  }
}

// The bat's steps: a held key moves it a pixel a pass, so a few pixels a
// frame; a new serve puts it back in the middle at once, which is no step.
const STEP_MOST = 20;

// The time (page ms) of the last frame of `frames` up to `until` in which
// the right bat had stepped from where the frame before showed it; 0 when
// it never did.
export function lastMove(frames, until = Infinity) {
  let at = 0;
  for (let i = 1; i < frames.length && frames[i].t <= until; i++) {
    const [a, b] = [frames[i - 1].r, frames[i].r];
    if (a >= 0 && b >= 0 && a !== b && Math.abs(a - b) <= STEP_MOST) at = frames[i].t;
  }
  return at;
}
