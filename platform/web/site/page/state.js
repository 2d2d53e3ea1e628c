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
  return page.running && !page.busy && page.modal === 0;
}

// Runs the program's handler `handler` (a number from platform/web); its promise settles
// when the handler is done, boxes it waited on included.
export function fire(handler) {
  if (handler === undefined || handler < 0 || !mayEnter()) return Promise.resolve(false);
  return enter(() => Module.ccall('sdv_fire', null, ['number'], [handler], { async: true }));
}

// Runs `call`, which enters the program, as an event: nothing else enters until it is done.
export function enter(call) {
  page.busy = true;
  let result;
  try {
    result = call();
  } catch (e) {
    page.busy = false;
    throw e;
  }
  return Promise.resolve(result).finally(() => {
    page.busy = false;
  }).then(() => true);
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
