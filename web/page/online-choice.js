// Whether this site offers online play, and the way into it: a site whose
// server runs the rendezvous answers online.json (a static host has none,
// and then the prompt shows no "Play online"). "Play online", or a friend's
// link (#room=...) opened or pasted into the page's address, loads
// online.js, the online code, which no other visit fetches; it checks the
// configuration itself, and starts once however often it is asked.
import { $, volamo } from './status.js';

// `load(config, room)` loads and starts the online code (main.js's).
export async function offerOnline(load) {
  const config = await fetch('online.json').then((response) => response.ok && response.json()).catch(() => 0);
  volamo.online = { offered: !!config };
  if (!config) return;
  const go = (room) => load(config, room).catch(console.warn);
  const button = $('online'), join = () => {
    const room = /^#room=([\w-]{22})$/.exec(location.hash);
    if (room) go(room[1]);
  };
  button.hidden = false;
  button.onclick = () => go(button.blur());
  addEventListener('hashchange', join);
  join();
}
