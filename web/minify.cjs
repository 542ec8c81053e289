// Minifies one JavaScript file for the site (Emscripten's glue, volamo.js;
// the page's own modules go through esbuild): node web/minify.cjs IN OUT.
// Names inside functions are shortened and dead code dropped; property
// names, which the page and Emscripten's glue look each other up by, are
// left alone. Terser is Debian's node-terser, found through NODE_PATH.
'use strict';
const { readFileSync, writeFileSync } = require('fs');
const { minify } = require('terser');

const [input, output] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node minify.cjs IN OUT');
  process.exit(2);
}
minify(readFileSync(input, 'utf8'), { compress: true, mangle: true })
  .then((result) => writeFileSync(output, result.code + '\n'))
  .catch((error) => {
    console.error(`minify.cjs: ${input}: ${error.message}`);
    process.exit(1);
  });
