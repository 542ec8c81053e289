// The server side of web/bench/rendezvous.mjs: serve.mjs's server with the
// rendezvous, its bounds lifted so one address may make every room, in a
// process of its own (pinned to one core by the benchmark). Over IPC it says
// its port, then answers each "measure" with its memory after a full garbage
// collection, its CPU time so far and what the rendezvous holds.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../serve.mjs';

const folder = mkdtempSync(join(tmpdir(), 'volamo-bench-rendezvous-'));
writeFileSync(join(folder, 'index.html'), '<!doctype html>');
const many = 1e7;
const server = await serveFolder(folder, 0, {}, {
  rendezvous: { limits: { connections: many, rooms: many, roomsPerAddress: many, connectionsPerAddress: many, messagesPerSecond: many } },
});
process.on('message', (message) => {
  if (message !== 'measure') return;
  globalThis.gc();
  globalThis.gc();
  process.send({ memory: process.memoryUsage(), cpu: process.cpuUsage(), counts: server.rendezvous.counts() });
});
process.on('disconnect', () => process.exit(0));
process.send({ port: server.address().port });
