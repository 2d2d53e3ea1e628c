// The windows: a caption bar that moves them, the client area the controls lie on, which
// window is active, and their showing, hiding and going.
import { SDV, cssColor, desktop, fire, newNode, page } from './state.js';
import { focusFirst, formKey, markDefault, restoreFocus } from './focus.js';
import { forgetMenus } from './menus.js';
import { mainWindowShown, place, scale } from './screen.js';

// A window moves by its caption bar, within the page: the pointer's way on the screen
// over the page's factor, in the page's pixels.
function makeMovable(win, bar) {
  bar.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    const startX = e.clientX;
    const startY = e.clientY;
    const left = win.offsetLeft;
    const top = win.offsetTop;
    bar.setPointerCapture(e.pointerId);
    const move = (m) => {
      win.dataset.moved = '';
      win.style.left = Math.round(left + (m.clientX - startX) / scale()) + 'px';
      win.style.top = Math.round(top + (m.clientY - startY) / scale()) + 'px';
      place(win);
    };
    const up = () => {
      bar.removeEventListener('pointermove', move);
      bar.removeEventListener('pointerup', up);
    };
    bar.addEventListener('pointermove', move);
    bar.addEventListener('pointerup', up);
  });
}

// The caption bar: the icon, the text and the buttons, each [kind, name, action]. A window
// without a system menu (`withIcon` false: About, How-to-play) has no icon in its caption.
export function captionBar(win, text, buttons, withIcon = true) {
  const bar = newNode('div', 'caption', win);
  if (withIcon) {
    const icon = newNode('img', 'caption-icon', bar);
    icon.alt = '';
    if (page.smallIcon) icon.src = page.smallIcon;
    else icon.hidden = true;
  }
  const label = newNode('span', 'caption-text', bar);
  label.textContent = text;
  label.dataset.name = 'caption';
  const row = newNode('span', 'caption-buttons', bar);
  for (const [kind, name, action] of buttons) {
    const b = newNode('button', 'caption-button ' + kind, row);
    b.tabIndex = -1;
    b.setAttribute('aria-label', name);
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      action();
    });
    b.addEventListener('pointerdown', (e) => e.stopPropagation());
  }
  makeMovable(win, bar);
  if (window.ResizeObserver) new ResizeObserver(() => paintCaption(bar)).observe(bar);
  return bar;
}

// The caption's gradient, one colour for each CSS pixel across as the desktop draws it,
// so that a denser screen shows each of them wider and blends none in between.
const gradients = new Map();
function gradient(width, from, to) {
  const key = width + from.join() + to.join();
  if (!gradients.has(key)) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = 1;
    const g = canvas.getContext('2d');
    const line = g.createImageData(width, 1);
    for (let x = 0; x < width; ++x)
      for (let c = 0; c < 3; ++c)
        line.data[x * 4 + c] = Math.round(from[c] + ((to[c] - from[c]) * x) / Math.max(1, width - 1));
    for (let x = 0; x < width; ++x) line.data[x * 4 + 3] = 255;
    g.putImageData(line, 0, 0);
    gradients.set(key, 'url(' + canvas.toDataURL() + ')');
  }
  return gradients.get(key);
}

function paintCaption(bar) {
  const width = bar.offsetWidth;
  if (width <= 0) return;
  bar.style.setProperty('--caption-active', gradient(width, [0x0a, 0x24, 0x6a], [0xa6, 0xca, 0xf0]));
  bar.style.setProperty('--caption-inactive', gradient(width, [0x80, 0x80, 0x80], [0xc0, 0xc0, 0xc0]));
}

export function centre(win) {
  delete win.dataset.moved;
  place(win);
}

export function activate(form) {
  if (page.activeForm && page.activeForm !== form) page.activeForm.win.classList.add('inactive');
  page.activeForm = form;
  form.win.classList.remove('inactive');
  form.win.style.zIndex = String(++page.topZ);
}

function activateTopmost() {
  let best = null;
  for (const rec of page.elements.values())
    if (rec.kind === 'form' && !rec.win.hidden && (!best || +rec.win.style.zIndex > +best.win.style.zIndex)) best = rec;
  if (best) {
    activate(best);
    restoreFocus(best);
  } else {
    page.activeForm = null;
  }
}

function windowNode(name, caption) {
  const win = newNode('div', 'window inactive', desktop);
  win.hidden = true;
  win.dataset.form = name;
  win.setAttribute('role', 'dialog');
  win.setAttribute('aria-label', caption);
  win.tabIndex = -1;
  return win;
}

function listenToWindow(form) {
  const win = form.win;
  win.addEventListener('pointerdown', () => {
    if (page.activeForm !== form && page.modal === 0) activate(form);
  });
  win.addEventListener('focusin', (e) => {
    form.lastFocus = e.target;
    if (page.activeForm !== form) activate(form);
    markDefault(form);
  });
  win.addEventListener('focusout', () => setTimeout(() => markDefault(form), 0));
  win.addEventListener('keydown', (e) => formKey(form, e));
}

SDV.form = function (element, name, caption, width, height, dialog, color, closeHandler) {
  const win = windowNode(name, caption);
  const form = { kind: 'form', element, name, win, dialog, shownBefore: false, placed: false, defaultButton: null };
  const buttons = dialog
    ? []
    : [
        ['minimize', 'Свернуть', () => win.classList.toggle('minimized')],
        ['close', 'Закрыть', () => fire(closeHandler)],
      ];
  form.bar = captionBar(win, caption, buttons, !dialog);
  form.menuHolder = newNode('div', 'menu-holder', win);
  const client = newNode('div', 'client', win);
  client.style.width = width + 'px';
  client.style.height = height + 'px';
  client.style.background = cssColor(color);
  client.dataset.client = '';
  form.node = client;
  form.form = form;
  form.font = { face: 'MS Sans Serif', height: 10, bold: false, italic: false, color: 0 };
  form.lastFocus = null;
  listenToWindow(form);
  page.elements.set(element, form);
};

// Returns whether it was hidden, and so is shown now.
SDV.showForm = function (element) {
  const form = page.elements.get(element);
  const win = form.win;
  const wasHidden = win.hidden;
  if (wasHidden) {
    win.hidden = false;
    if (!form.placed) {
      form.placed = true;
      if (!form.dialog) mainWindowShown(win);
      centre(win);
    }
  }
  win.classList.remove('minimized');
  activate(form);
  if (!form.shownBefore) {
    form.shownBefore = true;
    focusFirst(form);
  } else if (wasHidden) {
    restoreFocus(form);
  }
  markDefault(form);
  return wasHidden;
};

// The window goes with everything on it: its controls, its menu and the menu's shortcuts.
SDV.removeForm = function (element) {
  const form = page.elements.get(element);
  if (!form) return;
  forgetMenus(form);
  form.win.remove();
  for (const [key, rec] of page.elements) if (rec.form === form) page.elements.delete(key);
  if (page.activeForm === form) page.activeForm = null;
};

SDV.hideForm = function (element) {
  const form = page.elements.get(element);
  if (form.win.hidden) return;
  form.win.hidden = true;
  if (page.activeForm === form) activateTopmost();
};

SDV.formVisible = function (element) {
  return !page.elements.get(element).win.hidden;
};

SDV.setDefaultButton = function (element, button) {
  const form = page.elements.get(element);
  if (form.defaultButton) form.defaultButton.node.classList.remove('default');
  form.defaultButton = button ? page.elements.get(button) : null;
  markDefault(form);
};
