// Whether this site offers online play, and the way into it: a site whose
// server runs the rendezvous answers online.json (a static host has none,
// and then the prompt shows no "Play online"). "Play online", or a friend's
// link (#room=...), loads online.js, the online code, which no other visit
// fetches; it checks the configuration itself.
import { $, volamo } from './status.js';

// Shows "Play online" where the site offers it; `load(config, room)` loads
// and starts the online code (main.js's, through import()).
export async function offerOnline(load) {
  const config = await fetch('online.json')
    .then((response) => (response.ok ? response.json() : null)).catch(() => null);
  volamo.online = { offered: !!config };
  if (!config) return;
  // online.js starts once however often it is asked (import() fetches it once).
  const go = (room) => load(config, room).catch((error) => console.warn('online: ' + error));
  const button = $('online');
  button.hidden = false;
  button.onclick = () => { button.blur(); go(null); };
  // A friend's link, opened or pasted into this page's address.
  const join = () => {
    const room = /^#room=([\w-]{22})$/.exec(location.hash);
    if (room) go(room[1]);
  };
  addEventListener('hashchange', join);
  join();
}
