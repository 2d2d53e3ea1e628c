// What the page's modules share: the SDV object the program calls (platform/web/*.cpp,
// through EM_JS), the records of the elements it made, and the one way an event goes
// back into it.

export const SDV = {};

export const desktop = document.getElementById('desktop');
export const statusLine = document.getElementById('status');

export const FACE = '#d4d0c8';
export const SHADOW = '#808080';
export const DARK = '#404040';

// The page's state. A record: {kind: 'form' | 'menu' | 'submenu' | 'item' | a control's
// kind, element, node, form, …}, by the element number the program gave it.
export const page = {
  elements: new Map(),
  created: 0, // controls made, for the tab order of those without one
  busy: false, // a handler is running, or suspended on a modal box
  modal: 0, // modal boxes up
  running: false, // between the game's start and its end
  activeForm: null,
  topZ: 10,
  smallIcon: null, // the caption bars' picture, as a data URL
  shortcuts: new Map(), // 'F1' -> menu item record
};

// Whether an event may enter the program now: it runs, no handler runs or waits on a
// box, and no box is up. Events that come otherwise are dropped.
export function mayEnter() {
  return page.running && idle();
}

// The program has started: its calls can be made (the set maker's, say).
export function ready() {
  return typeof Module !== 'undefined' && !!Module.calledRun;
}

// No handler runs or waits on a box, and no box is up.
export function idle() {
  return !page.busy && page.modal === 0;
}

// Those waiting for a change of busy or modal (whenChanged).
const waiters = new Set();

export function changed() {
  for (const wake of [...waiters]) wake();
}

// A promise settled at the next change of busy or of the boxes up.
export function whenChanged() {
  return new Promise((resolve) => {
    const wake = () => {
      waiters.delete(wake);
      resolve();
    };
    waiters.add(wake);
  });
}

// Marks the program entered (hold) and left (release) by work that is not an event's
// handler: no event enters meanwhile.
export function hold() {
  page.busy = true;
}

export function release() {
  page.busy = false;
  changed();
}

// Runs the program's handler `handler` (a number from platform/web); its promise settles
// when the handler is done, boxes it waited on included.
export function fire(handler) {
  if (handler === undefined || handler < 0 || !mayEnter()) return Promise.resolve(false);
  return enter(() => Module.ccall('sdv_fire', null, ['number'], [handler], { async: true }));
}

// Runs `call`, which enters the program, as an event: nothing else enters until it is done.
export function enter(call) {
  hold();
  let result;
  try {
    result = call();
  } catch (e) {
    release();
    throw e;
  }
  return Promise.resolve(result)
    .finally(release)
    .then(() => true);
}

export function newNode(tag, className, parent) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (parent) parent.append(node);
  return node;
}

export function cssColor(value) {
  return '#' + (value >>> 0).toString(16).padStart(6, '0');
}
