// The WebSocket protocol, from Debian's node-ws (package node-ws): the
// server side of the rendezvous, and the client side of its tests and
// benchmark. Found as any node module would be (node_modules, NODE_PATH),
// else where Debian installs it, so `node web/serve.mjs` needs no setting.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const DEBIAN = '/usr/share/nodejs/ws';

function load() {
  try {
    return require('ws');
  } catch (error) {
    if (error.code !== 'MODULE_NOT_FOUND') throw error;
    try {
      return require(DEBIAN);
    } catch {
      throw new Error('the rendezvous needs the WebSocket module of Debian\'s package node-ws (apt-get install node-ws)');
    }
  }
}

const ws = load();
export const WebSocket = ws.WebSocket || ws;
export const WebSocketServer = ws.WebSocketServer || ws.Server;
