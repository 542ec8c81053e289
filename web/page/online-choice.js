// Whether this site offers online play, and the way into it: a site whose
// server runs the rendezvous answers online.json (a static host has none,
// and then the prompt shows no "Play online"). "Play online", or a friend's
// link (#room=...), loads online.js, the online code, which no other visit
// fetches.
import { $, prompting } from './status.js';

// The site's online configuration ({rendezvous, iceServers}), or null.
async function configuration() {
  try {
    const response = await fetch('online.json', { cache: 'no-store' });
    if (!response.ok) return null;
    const config = await response.json();
    if (!config || typeof config.rendezvous !== 'string' || !config.rendezvous.startsWith('/')) return null;
    return { rendezvous: config.rendezvous, iceServers: Array.isArray(config.iceServers) ? config.iceServers : [] };
  } catch {
    return null;  // offline, or no such file
  }
}

// The room of a friend's link in `hash` (#room=R), or null.
export function roomOf(hash) {
  const match = /^#room=([A-Za-z0-9_-]{22})$/.exec(hash || '');
  return match ? match[1] : null;
}

// Shows "Play online" where the site offers it; `load(config, room)` loads
// and starts the online code (main.js's, through import()).
export async function offerOnline(load) {
  const button = $('online');
  const config = await configuration();
  window.volamo.online = { offered: !!config };
  if (!config) return;
  let loading = null;  // one start at a time
  const go = (room) => {
    loading ??= load(config, room).catch((error) => console.warn('online: ' + error))
      .finally(() => { loading = null; });
    return loading;
  };
  button.hidden = !prompting();
  button.addEventListener('click', () => { button.blur(); go(null); });
  const room = roomOf(location.hash);
  if (room) go(room);
}
