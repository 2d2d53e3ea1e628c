// The program's timers: each ticks its handler every `interval` milliseconds. Ticks that
// come while a handler runs or a box is up are dropped.
import { SDV, fire } from './state.js';

const timers = new Map();

SDV.timer = function (element, interval, handler, enabled) {
  let t = timers.get(element);
  if (!enabled) {
    if (t) clearInterval(t.id);
    timers.delete(element);
    return;
  }
  if (t && t.interval === interval) {
    t.handler = handler;
    return;
  }
  if (t) clearInterval(t.id);
  t = { interval, handler };
  t.id = setInterval(() => fire(t.handler), interval);
  timers.set(element, t);
};

export function stopTimers() {
  for (const t of timers.values()) clearInterval(t.id);
  timers.clear();
}
