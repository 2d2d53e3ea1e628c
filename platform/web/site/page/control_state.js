// What the program sets and reads on a control once it is made: shown, enabled, font,
// tab order, caption, click, picture, the options of its kind, the radio group's item
// and the memo's text.
import { SDV, cssColor, fire, page } from './state.js';
import { applyFont, plain, setMnemonicText } from './text.js';
import { markDefault, releaseFocus } from './focus.js';
import { paintRadios } from './controls.js';

const record = (element) => page.elements.get(element);

SDV.setVisible = function (element, visible) {
  const rec = record(element);
  if (!visible) releaseFocus(rec);
  rec.node.hidden = !visible;
  if (rec.form) markDefault(rec.form);
};

SDV.visible = (element) => !record(element).node.hidden;

SDV.setEnabled = function (element, enabled) {
  const rec = record(element);
  if (!enabled) releaseFocus(rec);
  rec.disabled = !enabled;
  rec.node.classList.toggle('disabled', !enabled);
  if (rec.kind === 'button' || rec.kind === 'bitbtn' || rec.kind === 'memo') rec.node.disabled = !enabled;
  if (rec.kind === 'radiogroup') {
    rec.node.disabled = !enabled;
    paintRadios(rec);
  }
};

SDV.enabled = (element) => !record(element).disabled;

SDV.setFont = function (element, face, height, bold, italic, color) {
  const rec = record(element);
  const parentFont = rec.parent ? rec.parent.font : rec.font || {};
  rec.font = { face: face || parentFont.face, height: height || parentFont.height, bold, italic, color };
  applyFont(rec.node, rec.font);
  if (rec.kind === 'radiogroup') {
    // The items draw the dot and their text in the window text colour; the caption in the font's.
    for (const label of rec.node.querySelectorAll('.radio')) label.style.color = cssColor(color);
  }
};

// The order is kept here (Tab is handled by the form); the elements' tab index says it too.
SDV.setTabOrder = function (element, order) {
  const rec = record(element);
  rec.tab = order;
  const targets = rec.kind === 'radiogroup' ? rec.inputs : rec.focus ? [rec.focus] : [];
  for (const t of targets) t.tabIndex = order + 1;
  rec.node.dataset.tab = String(order);
};

SDV.setCaption = function (element, text) {
  const rec = record(element);
  if (rec.kind === 'label') {
    rec.node.textContent = text;
  } else {
    rec.letter = setMnemonicText(rec.text, text);
    if (text === '') rec.node.removeAttribute('aria-label');
    else rec.node.setAttribute('aria-label', plain(text));
  }
};

// The control a press of the mouse began on: a click is a press and a release on it. The
// press is taken away, and clicks nothing, when the focus goes to another window (a box
// opened meanwhile) or leaves the page, or the system cancels the pointer. A click by the
// keyboard (detail 0) has no press.
let pressed = null;
window.addEventListener('blur', () => { pressed = null; });
document.addEventListener('pointercancel', () => { pressed = null; }, true);
document.addEventListener('focusin', (e) => {
  if (pressed && !pressed.node.closest('[data-form]')?.contains(e.target)) pressed = null;
}, true);

SDV.onClick = function (element, handler) {
  const rec = record(element);
  const first = rec.handler === undefined;
  rec.handler = handler;
  if (!first || rec.kind === 'radiogroup') return;
  rec.node.addEventListener('pointerdown', () => { pressed = rec; });
  rec.node.addEventListener('click', (e) => {
    const wasPressed = pressed === rec;
    pressed = null;
    if (e.detail !== 0 && !wasPressed) return;
    if (rec.disabled) return;
    if (rec.kind !== 'image') rec.node.focus({ preventScroll: true });
    fire(rec.handler);
  });
};

function placePicture(rec) {
  const canvas = rec.canvas;
  if (!canvas) return;
  const box = rec.node;
  if (rec.centered) {
    canvas.style.left = Math.trunc((parseInt(box.style.width) - canvas.width) / 2) + 'px';
    canvas.style.top = Math.trunc((parseInt(box.style.height) - canvas.height) / 2) + 'px';
  } else {
    canvas.style.left = '0px';
    canvas.style.top = '0px';
  }
}

SDV.setPicture = function (element, rgba, width, height) {
  const rec = record(element);
  const canvas = rec.canvas;
  if (!rgba) {
    canvas.hidden = true;
    return;
  }
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  canvas.hidden = false;
  placePicture(rec);
};

const OPTIONS = {
  centered(rec, value) {
    rec.centered = !!value;
    rec.node.classList.toggle('centered', !!value);
    placePicture(rec);
  },
  autoSize(rec, value) {
    rec.node.classList.toggle('auto-size', !!value);
    if (value) {
      rec.node.style.width = 'auto';
      rec.node.style.height = 'auto';
    }
  },
  color(rec, value) {
    rec.node.style.background = cssColor(value);
  },
  fill(rec) {
    const s = rec.node.style;
    rec.node.classList.add('fill');
    s.left = '0px';
    s.top = '0px';
    s.width = '100%';
    s.height = '100%';
  },
  readOnly(rec, value) {
    rec.node.readOnly = !!value;
  },
  scrollBar(rec, value) {
    rec.node.classList.toggle('scroll', !!value);
  },
};

SDV.setOption = function (element, option, value) {
  if (Object.hasOwn(OPTIONS, option)) OPTIONS[option](record(element), value);
};

SDV.setLabel = function (element, text) {
  record(element).node.setAttribute('aria-label', text);
};

SDV.itemIndex = (element) => record(element).index;

SDV.setItemIndex = function (element, index) {
  const rec = record(element);
  rec.index = index >= 0 && index < rec.inputs.length ? index : -1;
  paintRadios(rec);
};

SDV.text = (element) => record(element).node.value;
