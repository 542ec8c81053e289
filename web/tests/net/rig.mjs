// Drives the rig that web/tests/net/rig.sh built (its NETRIG_* variables):
// the wire's delay through the wirefilter's management socket, loss and
// cuts through the nftables chain on each namespace's tap, and programs
// started inside a namespace. A test imports it; by hand, inside
// `bash web/tests/net/rig.sh bash`:
//   node web/tests/net/rig.mjs delay 40+10U   each way, in ms (wirefilter's syntax)
//   node web/tests/net/rig.mjs loss 5         per cent of packets lost each way
//   node web/tests/net/rig.mjs cut            nothing passes either way
//   node web/tests/net/rig.mjs heal           no loss, no cut (the delay stays)
//   node web/tests/net/rig.mjs show           the wirefilter's and nftables' settings
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const SIDES = ['host', 'guest'];

// The running rig, or an error saying how to get one: a test run outside
// the rig fails, it never passes without having tested anything.
export function theRig(env = process.env) {
  const names = ['NETRIG_DIR', 'NETRIG_HOST_NS', 'NETRIG_GUEST_NS', 'NETRIG_HOST_ADDR', 'NETRIG_GUEST_ADDR',
    'NETRIG_DEV', 'NETRIG_WIREFILTER', 'NETRIG_TABLE'];
  const missing = names.filter((name) => !env[name]);
  if (missing.length) {
    throw new Error(`no rig: ${missing.join(', ')} unset; run this under web/tests/net/rig.sh (as root)`);
  }
  return {
    dir: env.NETRIG_DIR,
    dev: env.NETRIG_DEV,
    table: env.NETRIG_TABLE,
    wirefilter: env.NETRIG_WIREFILTER,
    ns: { host: env.NETRIG_HOST_NS, guest: env.NETRIG_GUEST_NS },
    addr: { host: env.NETRIG_HOST_ADDR, guest: env.NETRIG_GUEST_ADDR },
  };
}

// One command to the wirefilter's management socket; resolves to its
// answer once the wirefilter says "1000 Success", rejects on any other
// code or after `timeoutMs`.
export function wirefilterCommand(command, rig = theRig(), timeoutMs = 5000) {
  return new Promise((done, failed) => {
    const socket = connect(rig.wirefilter);
    let text = '';
    let sent = false;
    const timer = setTimeout(() => finish(new Error(`wirefilter: no answer to "${command}" within ${timeoutMs} ms`)), timeoutMs);
    function finish(error) {
      clearTimeout(timer);
      socket.destroy();
      if (error) failed(error); else done(text);
    }
    socket.setEncoding('utf8');
    socket.on('error', finish);
    socket.on('data', (chunk) => {
      text += chunk;
      // The banner ends with its prompt; then the command's answer ends
      // with a line "NNNN message".
      if (!sent && text.includes('$ ')) {
        sent = true;
        text = '';
        socket.write(command + '\n');
        return;
      }
      const code = sent && /^(1\d{3}) (.*)$/m.exec(text);
      if (code) finish(code[1] === '1000' ? null : new Error(`wirefilter: "${command}": ${code[0]}`));
    });
  });
}

// The wire's extra delay each way, in wirefilter's syntax ("40+10U": 30 to
// 50 ms, uniformly; "0": none). Packets keep their order.
export const setDelay = (spec, rig = theRig()) => wirefilterCommand(`delay ${spec}`, rig);

function nft(side, args, rig, stdout = 'ignore') {
  execFileSync('ip', ['netns', 'exec', rig.ns[side], 'nft', ...args], { stdio: ['ignore', stdout, 'inherit'] });
}

// What each side's tap lets in: `rule` an nftables statement for the
// rig's chain, or null for everything.
function setIngress(rule, sides, rig) {
  for (const side of sides) {
    nft(side, ['flush', 'chain', 'netdev', rig.table, 'wire'], rig);
    if (rule) nft(side, ['add', 'rule', 'netdev', rig.table, 'wire', ...rule], rig);
  }
}

// `percent` of the packets (chosen at random by the kernel) are lost on
// their way into each of `sides` (both: each way).
export function setLoss(percent, sides = SIDES, rig = theRig()) {
  if (!(Number.isInteger(percent) && percent >= 0 && percent <= 100)) throw new Error(`loss ${percent}: a whole per cent`);
  const rule = percent === 100 ? ['drop'] : ['numgen', 'random', 'mod', '100', '<', String(percent), 'drop'];
  setIngress(percent ? rule : null, sides, rig);
}

// Nothing passes into `sides` (both: the wire is cut) until heal().
export const cut = (sides = SIDES, rig = theRig()) => setIngress(['drop'], sides, rig);

// No loss and no cut on either side.
export const heal = (rig = theRig()) => setIngress(null, SIDES, rig);

// Runs `command` inside the namespace of `side`, as child_process.spawn.
export function spawnIn(side, command, args = [], options = {}, rig = theRig()) {
  return spawn('ip', ['netns', 'exec', rig.ns[side], command, ...args], options);
}

// A script that runs `binary` with its arguments inside the namespace of
// `side`, for a launcher that takes a program's path (puppeteer's
// executablePath). Its pipes and descriptors pass through unchanged.
export function wrapperIn(side, binary, rig = theRig()) {
  const file = join(rig.dir, `${side}-${binary.replace(/\W/g, '_')}`);
  writeFileSync(file, `#!/bin/sh\nexec ip netns exec '${rig.ns[side]}' '${binary}' "$@"\n`);
  chmodSync(file, 0o755);
  return file;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [what, value] = process.argv.slice(2);
  const rig = theRig();
  if (what === 'delay' && value) await setDelay(value, rig);
  else if (what === 'loss' && value) setLoss(Number(value), SIDES, rig);
  else if (what === 'cut') cut(SIDES, rig);
  else if (what === 'heal') heal(rig);
  else if (what === 'show') {
    console.log(await wirefilterCommand('showinfo', rig));
    for (const side of SIDES) nft(side, ['list', 'table', 'netdev', rig.table], rig, 'inherit');
  } else {
    console.error('usage: node rig.mjs delay SPEC | loss PERCENT | cut | heal | show');
    process.exit(2);
  }
}
