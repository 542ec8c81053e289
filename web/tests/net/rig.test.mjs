// The rig itself, proved with a UDP and a WebSocket probe (probe.mjs) from
// the guest's namespace to an echo in the host's before any game is played
// over it: the delay each way, the loss each way, a cut and its end; and
// rig.sh's own promises (it takes everything down however it ends, and
// refuses to run without root). Run under the rig:
//   bash web/tests/net/rig.sh node --test web/tests/net/rig.test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { cut, heal, setDelay, setLoss, spawnIn, theRig } from './rig.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const probeFile = join(here, 'probe.mjs');
const rig = theRig();
const LIMIT_MS = 60000;  // no probe run comes near it

// The value below which `share` of `values` lie.
function quantile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
}

// The JSON lines of a child's stdout, each to `onLine`; resolves to the
// last once it exits (rejects on a failure or after LIMIT_MS).
function lines(child, onLine = () => {}) {
  let last;
  createInterface({ input: child.stdout }).on('line', (line) => { last = JSON.parse(line); onLine(last); });
  return new Promise((done, failed) => {
    const timer = setTimeout(() => { child.kill(); failed(new Error('probe: no end within the limit')); }, LIMIT_MS);
    child.on('exit', (code) => {
      clearTimeout(timer);
      if (code === 0) done(last); else failed(new Error(`probe exited with ${code}`));
    });
  });
}

let echo;
let ports;
before(async () => {
  echo = spawnIn('host', process.execPath, [probeFile, 'serve', rig.addr.host], { stdio: ['pipe', 'pipe', 'inherit'] });
  ports = await new Promise((done, failed) => {
    createInterface({ input: echo.stdout }).once('line', (line) => done(JSON.parse(line)));
    echo.once('exit', (code) => failed(new Error(`the echo exited with ${code}`)));
  });
});
after(async () => {
  heal();
  await setDelay('0');
  echo.stdin.end();
});

// One probe run from the guest's side: `kind` udp or ws; `onMark(n)` is
// called as the nth message leaves.
function probe(kind, count, gapMs, marks = {}) {
  const child = spawnIn('guest', process.execPath,
    [probeFile, kind, rig.addr.host, String(ports[kind]), String(count), String(gapMs), ...Object.keys(marks)],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return lines(child, (line) => { if (line.mark) marks[line.mark](); });
}

describe('the wire', () => {
  test('as it is: everything arrives, in order, within a few ms', async () => {
    heal();
    await setDelay('0');
    for (const kind of ['udp', 'ws']) {
      const r = await probe(kind, 200, 5);
      assert.equal(r.got, 200, kind);
      assert.equal(r.serverGot, 200, kind);
      assert.ok(r.order, kind);
      assert.ok(quantile(r.up, 0.5) < 10 && quantile(r.down, 0.5) < 10, `${kind}: median ${quantile(r.up, 0.5)} up, ${quantile(r.down, 0.5)} down`);
    }
  });

  test('40 ± 10 ms of delay each way', async () => {
    heal();
    await setDelay('40+10U');
    try {
      for (const kind of ['udp', 'ws']) {
        const r = await probe(kind, 400, 5);
        assert.equal(r.got, 400, kind);
        for (const [way, times] of [['up', r.up], ['down', r.down]]) {
          const [least, middle, p95] = [quantile(times, 0), quantile(times, 0.5), quantile(times, 0.95)];
          const seen = `${kind} ${way}: least ${least}, median ${middle}, p95 ${p95} ms`;
          // Never under 30; the wire keeps the order, so a packet drawn
          // short waits behind a longer one: the middle sits above 40.
          assert.ok(least >= 29.5, seen);
          assert.ok(middle >= 35 && middle <= 52, seen);
          assert.ok(p95 <= 60, seen);
        }
      }
    } finally {
      await setDelay('0');
    }
  });

  test('5 % loss each way: about 5 % of the datagrams lost going and 5 % coming back; TCP loses none', async () => {
    setLoss(5);
    try {
      const n = 2000;
      const r = await probe('udp', n, 1);
      assert.ok(r.serverGot !== null, 'the end datagram came back');
      const upLoss = (n - r.serverGot) / n;
      const downLoss = (r.serverGot - r.got) / r.serverGot;
      // 2000 draws of 5 %: 100 ± 10 lost; the bounds are 4 standard
      // deviations out and more.
      for (const [way, share] of [['up', upLoss], ['down', downLoss]]) {
        assert.ok(share >= 0.025 && share <= 0.075, `${way}: ${(100 * share).toFixed(1)} % lost`);
      }
      const w = await probe('ws', 300, 2);
      assert.equal(w.got, 300);
      assert.ok(w.order);
    } finally {
      heal();
    }
  });

  test('one way only: loss into one side leaves the other way whole', async () => {
    setLoss(100, ['host']);
    try {
      const r = await probe('udp', 100, 2);
      assert.equal(r.got, 0);
      assert.equal(r.serverGot, null, 'nothing reached the echo');
    } finally {
      heal();
    }
    setLoss(100, ['guest']);
    try {
      const child = spawnIn('guest', process.execPath,
        [probeFile, 'udp', rig.addr.host, String(ports.udp), '100', '2'], { stdio: ['ignore', 'pipe', 'inherit'] });
      // Its end datagram never comes back: the probe gives up after its
      // tries, having had nothing.
      const r = await lines(child);
      assert.equal(r.got, 0);
    } finally {
      heal();
    }
  });

  test('a cut: what is sent during it is lost (UDP) or held and delivered in order after it (TCP)', async () => {
    heal();
    // UDP: 600 datagrams 5 ms apart, the wire cut from the 100th to the
    // 300th: about 200 lost, a gap of about a second, and the rest through.
    const r = await probe('udp', 600, 5, { 100: () => cut(), 300: () => heal() });
    const lost = 600 - r.got;
    assert.ok(lost >= 150 && lost <= 260, `${lost} lost`);
    assert.ok(r.longestGap >= 700, `longest gap ${r.longestGap} ms`);
    // Only the few echoes on their way back as the cut came are lost
    // between the echo and the probe.
    assert.ok(r.serverGot >= r.got && r.serverGot - r.got <= 20, `${r.serverGot} reached the echo, ${r.got} came back`);
    const w = await probe('ws', 300, 5, { 50: () => cut(), 150: () => heal() });
    assert.equal(w.got, 300);
    assert.ok(w.order);
    assert.ok(w.longestGap >= 400, `longest gap ${w.longestGap} ms`);
  });
});

test('the rig leads nowhere else: each side has lo and its tap alone, forwards nothing, and routes only to the other', () => {
  for (const [side, other] of [['host', 'guest'], ['guest', 'host']]) {
    const run = (...args) => execFileSync('ip', ['netns', 'exec', rig.ns[side], ...args], { encoding: 'utf8' });
    const links = JSON.parse(run('ip', '-j', 'link', 'show')).map((l) => l.ifname).sort();
    assert.deepEqual(links, [rig.dev, 'lo'].sort(), side);
    assert.equal(run('cat', '/proc/sys/net/ipv4/ip_forward').trim(), '0', side);
    assert.equal(run('cat', '/proc/sys/net/ipv6/conf/all/forwarding').trim(), '0', side);
    const routes = JSON.parse(run('ip', '-j', 'route', 'show'));
    const gateways = routes.filter((r) => r.gateway).map((r) => r.gateway);
    assert.deepEqual(gateways, [rig.addr[other]], side);
  }
});

describe('rig.sh', () => {
  const rigSh = join(here, 'rig.sh');
  const namespaces = () => execFileSync('ip', ['netns', 'list'], { encoding: 'utf8' });

  // Starts rig.sh with `script` for sh; resolves when it exits.
  function run(script, options = {}) {
    const child = spawn('bash', [rigSh, 'sh', '-c', script], { stdio: ['ignore', 'pipe', 'pipe'], ...options });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    const exit = new Promise((done, failed) => {
      const timer = setTimeout(() => { child.kill('SIGKILL'); failed(new Error('rig.sh did not end')); }, LIMIT_MS);
      child.on('exit', (code, signal) => { clearTimeout(timer); done({ code, signal, stdout, stderr }); });
    });
    return { child, exit };
  }

  test('passes its command\'s status on and leaves nothing behind, and clears a killed run\'s namespaces', async () => {
    // A namespace as a run killed outright would leave (its pid is gone).
    const stale = 'netrig-4194300-host';
    execFileSync('ip', ['netns', 'add', stale]);
    const { exit } = run('echo "$NETRIG_HOST_NS $NETRIG_GUEST_NS $NETRIG_DIR"; exit 3');
    const { code, stdout } = await exit;
    assert.equal(code, 3);
    const [host, guest, dir] = stdout.trim().split(' ');
    assert.ok(host && guest && dir, stdout);
    const left = namespaces();
    for (const ns of [host, guest, stale]) assert.ok(!left.includes(ns), `${ns} is left`);
    assert.ok(!existsSync(dir), `${dir} is left`);
  });

  test('a signal takes it down at once, with what runs inside its namespaces', async () => {
    const { child, exit } = run('echo "$NETRIG_HOST_NS $NETRIG_DIR"; exec ip netns exec "$NETRIG_HOST_NS" sleep 600');
    const [host, dir] = await new Promise((done) => {
      createInterface({ input: child.stdout }).once('line', (line) => done(line.split(' ')));
    });
    // The sleep runs inside the namespace before the signal comes.
    const inside = () => execFileSync('ip', ['netns', 'pids', host], { encoding: 'utf8' }).trim();
    for (let i = 0; i < 500 && !inside(); i++) execFileSync('sleep', ['0.01']);
    const pids = inside().split('\n').filter(Boolean);
    assert.ok(pids.length, 'something runs in the host namespace');
    child.kill('SIGTERM');
    const { code } = await exit;
    assert.equal(code, 143);
    assert.ok(!namespaces().includes(host), `${host} is left`);
    assert.ok(!existsSync(dir), `${dir} is left`);
    for (const pid of pids) assert.ok(!existsSync(`/proc/${pid}`), `process ${pid} is left`);
  });

  test('without root it says why and fails, running nothing', async () => {
    const child = spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', 'bash', rigSh, 'touch', '/tmp/netrig-ran'],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const code = await new Promise((done) => child.on('exit', done));
    assert.equal(code, 2);
    assert.match(stderr, /needs root/);
    assert.ok(!existsSync('/tmp/netrig-ran'));
  });
});
