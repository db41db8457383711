// A clock the tests move by hand. It stands in for the global setTimeout and
// clearTimeout (the page's modules call them by their global names) until the
// test ends; tick(ms) fires, in order, every timer that falls due by then,
// including ones set by the callbacks it fires, and never one that falls later.
export function fakeClock(t) {
  const saved = { setTimeout: globalThis.setTimeout, clearTimeout: globalThis.clearTimeout, now: Date.now };
  const pending = new Map();
  let now = 0;
  let nextId = 1;

  globalThis.setTimeout = (callback, delay = 0, ...args) => {
    const id = nextId++;
    pending.set(id, { due: now + Math.max(0, Number(delay) || 0), id, run: () => callback(...args) });
    return id;
  };
  globalThis.clearTimeout = (id) => {
    pending.delete(id);
  };
  Date.now = () => now;
  t.after(() => {
    Object.assign(globalThis, { setTimeout: saved.setTimeout, clearTimeout: saved.clearTimeout });
    Date.now = saved.now;
  });

  const earliestDueBy = (end) => {
    let first = null;
    for (const timer of pending.values()) {
      if (timer.due > end) continue;
      if (!first || timer.due < first.due || (timer.due === first.due && timer.id < first.id)) first = timer;
    }
    return first;
  };

  return {
    tick(ms) {
      const end = now + ms;
      for (let timer = earliestDueBy(end); timer; timer = earliestDueBy(end)) {
        pending.delete(timer.id);
        now = timer.due;
        timer.run();
      }
      now = end;
    },
  };
}
