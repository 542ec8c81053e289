// A clock and timers that move only when a test says so, for the rendezvous
// (createRendezvous({clock, setTimer, clearTimer}) or serveFolder's
// {rendezvous: {...}}): advance(ms) runs every timer due by then, in order of
// due time (then of setting), each with the clock at its own due time.
export function fakeTime(start = 0) {
  let now = start;
  let serial = 0;
  const timers = new Map();
  const next = () => {
    let best = null;
    for (const t of timers.values()) if (!best || t.at < best.at || (t.at === best.at && t.serial < best.serial)) best = t;
    return best;
  };
  return {
    clock: () => now,
    setTimer(fn, ms) {
      const handle = { at: now + Math.max(0, Number(ms) || 0), serial: ++serial, fn };
      timers.set(handle, handle);
      return handle;
    },
    clearTimer(handle) {
      if (handle) timers.delete(handle);
    },
    advance(ms) {
      const end = now + ms;
      for (let t = next(); t && t.at <= end; t = next()) {
        timers.delete(t);
        now = t.at;
        t.fn();
      }
      now = end;
    },
    pending: () => timers.size,
  };
}
