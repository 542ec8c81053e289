// The browsers the page is tested in, headless, driven by puppeteer-core
// from the build tree (installed there by `npm ci` from
// web/tests/package-lock.json): Debian's chromium over the DevTools protocol
// and Debian's firefox-esr over WebDriver BiDi. Shared by the browser tests
// and the benchmarks.
//   VOLAMO_BROWSER=chromium|firefox   the browser of launchBrowser() (chromium)
//   CHROMIUM=/path, FIREFOX=/path     another binary than the one on PATH
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

// Each browser: the names of its binary, and what it can do that some
// checks need. `cdp`: the DevTools protocol (network emulation, raw touch
// events); `gamepadStub`: a script may put its own navigator.getGamepads in
// place of the browser's.
export const BROWSERS = {
  chromium: { binaries: ['chromium', 'chromium-browser'], variable: 'CHROMIUM', cdp: true, gamepadStub: true },
  firefox: { binaries: ['firefox', 'firefox-esr'], variable: 'FIREFOX', cdp: false, gamepadStub: true },
};

// The browser named by VOLAMO_BROWSER (default chromium).
export function browserName() {
  const name = process.env.VOLAMO_BROWSER || 'chromium';
  if (!BROWSERS[name]) throw new Error(`VOLAMO_BROWSER=${name}: not one of ${Object.keys(BROWSERS).join(', ')}`);
  return name;
}

// What the browser named `name` can do (see BROWSERS).
export const can = (name = browserName()) => BROWSERS[name];

// The binary of browser `name`: its variable, or the first of its names on PATH.
export function findBrowser(name) {
  const { binaries, variable } = BROWSERS[name];
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const binary of binaries) {
      if (dir && existsSync(join(dir, binary))) return join(dir, binary);
    }
  }
  throw new Error(`${name} not found on PATH (set ${variable} to its path)`);
}

export const findChromium = () => findBrowser('chromium');

const puppeteerOf = (build) => createRequire(join(build, 'node', 'package.json'))('puppeteer-core');

// close() also removes the profile folder the browser was started with.
function removingProfile(browser, profile) {
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try { await close(); } finally { rmSync(profile, { recursive: true, force: true }); }
  };
  return browser;
}

// Starts chromium with a profile of its own, talking nothing to the network
// by itself; close() ends it and removes the profile.
export async function launchChromium(build, { protocolTimeout = 120000, args: extra = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'volamo-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--user-data-dir=' + profile,
    // A page behind another goes on at full speed.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--mute-audio', ...extra];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteerOf(build).launch({ executablePath: findBrowser('chromium'), ignoreDefaultArgs: true,
    args, pipe: true, protocolTimeout });
  return removingProfile(browser, profile);
}

// Starts firefox-esr headless over WebDriver BiDi with a profile of its own
// (puppeteer's preferences, which already turn off updates, telemetry and
// the like, plus those below); close() ends it and removes the profile.
export async function launchFirefox(build, { protocolTimeout = 120000, prefs = {} } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'volamo-firefox-'));
  const browser = await puppeteerOf(build).launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: findBrowser('firefox'),
    headless: true, userDataDir: profile, protocolTimeout,
    extraPrefsFirefox: {
      // A page behind another goes on at full speed, as in chromium.
      'dom.min_background_timeout_value': 0,
      'dom.timeout.enable_budget_timer_throttling': false,
      // Fullscreen without its animation.
      'full-screen-api.transition-duration.enter': '0 0',
      'full-screen-api.transition-duration.leave': '0 0',
      ...prefs,
    },
  });
  return removingProfile(browser, profile);
}

// Starts browser `name` (default: VOLAMO_BROWSER's).
export function launchBrowser(build, options = {}) {
  const name = options.name || browserName();
  return name === 'firefox' ? launchFirefox(build, options) : launchChromium(build, options);
}
