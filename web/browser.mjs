// Debian's chromium, headless, driven by puppeteer-core from the build tree
// (installed there by `npm ci` from web/tests/package-lock.json). Shared by
// the browser tests and the benchmark.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

// CHROMIUM names the browser; otherwise the first chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('chromium not found on PATH (set CHROMIUM to its path)');
}

// Starts chromium with a profile of its own, talking nothing to the network
// by itself; close() ends it and removes the profile.
export async function launchChromium(build, { protocolTimeout = 120000 } = {}) {
  const puppeteer = createRequire(join(build, 'node', 'package.json'))('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'volamo-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--user-data-dir=' + profile,
    // A page behind another goes on at full speed.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--mute-audio'];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), ignoreDefaultArgs: true,
    args, pipe: true, protocolTimeout });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try { await close(); } finally { rmSync(profile, { recursive: true, force: true }); }
  };
  return browser;
}
