// Makes the assembled web site installable and playable offline:
//   node web/site.mjs SITE
// adds to the folder SITE (the page and the game's files, already there)
// install.js, the icons at 192 and 512 pixels (packaging/icons, drawn by
// tools/assetgen), manifest.webmanifest, and last sw.js, the service worker,
// whose cache is named after a hash of every other file of the site: any
// change to any of them is a new build with a cache of its own.
import { createHash } from 'node:crypto';
import { copyFileSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const top = dirname(here);
const ICON_SIZES = [192, 512];

export const MANIFEST = {
  name: 'Volamo',
  short_name: 'Volamo',
  description: 'Table tennis for two, on one screen.',
  start_url: './',
  scope: './',
  display: 'fullscreen',
  orientation: 'landscape',
  background_color: '#000000',
  theme_color: '#000000',
  icons: ICON_SIZES.map((size) => ({ src: `volamo-${size}.png`, sizes: `${size}x${size}`, type: 'image/png' })),
};

const sha256 = (bytes) => createHash('sha256').update(bytes);

// Every file of `site` but the worker, sorted, each with its integrity
// ("sha256-" and the base64 digest), and the build's name from all of them.
export function buildOf(site) {
  const files = {};
  const whole = createHash('sha256');
  for (const name of readdirSync(site).sort()) {
    if (name === 'sw.js' || !statSync(join(site, name)).isFile()) continue;
    const bytes = readFileSync(join(site, name));
    files[name] = 'sha256-' + sha256(bytes).digest('base64');
    whole.update(name + '\0' + files[name] + '\0');
  }
  return { name: 'volamo-' + whole.digest('hex').slice(0, 16), files };
}

// Adds the files above to `site`; answers the build's name.
export function assemble(site) {
  copyFileSync(join(here, 'page', 'install.js'), join(site, 'install.js'));
  for (const size of ICON_SIZES) {
    copyFileSync(join(top, 'packaging', 'icons', `volamo-${size}.png`), join(site, `volamo-${size}.png`));
  }
  writeFileSync(join(site, 'manifest.webmanifest'), JSON.stringify(MANIFEST, null, 2) + '\n');
  const build = buildOf(site);
  writeFileSync(join(site, 'sw.js'),
    `const BUILD = ${JSON.stringify(build.name)};\n` +
    `const FILES = ${JSON.stringify(build.files, null, 2)};\n\n` +
    readFileSync(join(here, 'sw.js'), 'utf8'));
  return build.name;
}

if (process.argv[1] && process.argv[1] === fileURLToPath(import.meta.url)) {
  const [site] = process.argv.slice(2);
  if (!site) {
    console.error('usage: node web/site.mjs SITE');
    process.exit(2);
  }
  console.log(`offline cache ${assemble(site)}`);
}
