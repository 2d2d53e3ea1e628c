// The controls the program places on a window or a panel, each a node of the page:
// push buttons, pictures, labels, panels, radio groups, the memo and the bevels.
import { FACE, SDV, fire, newNode, page } from './state.js';
import { applyFont, centredOnPixels, plain, setMnemonicText, strikeFor } from './text.js';
import { checkGlyph, radioPicture } from './pictures.js';

export function paintRadios(rec) {
  rec.inputs.forEach((input, i) => {
    input.checked = i === rec.index;
    input.style.backgroundImage = 'url(' + radioPicture(i === rec.index, rec.disabled) + ')';
  });
}

function pushButton(rec, text) {
  const node = document.createElement('button');
  node.type = 'button';
  node.className = 'push';
  if (rec.kind === 'bitbtn') {
    const glyph = checkGlyph();
    glyph.className = 'glyph';
    node.append(glyph);
  }
  rec.text = newNode('span', 'push-text', node);
  rec.letter = setMnemonicText(rec.text, text);
  if (text !== '') node.setAttribute('aria-label', plain(text));
  rec.focus = node;
  centredOnPixels(node);
  return node;
}

function imageBox(rec, name) {
  const node = document.createElement('div');
  node.className = 'image';
  node.setAttribute('role', 'img');
  node.setAttribute('aria-label', name);
  rec.canvas = newNode('canvas', '', node);
  rec.canvas.hidden = true;
  return node;
}

function label(text) {
  const node = document.createElement('div');
  node.className = 'label';
  node.textContent = text;
  return node;
}

function panel(name) {
  const node = document.createElement('div');
  node.className = 'panel';
  node.setAttribute('role', 'group');
  node.setAttribute('aria-label', name);
  return node;
}

// One item of a radio group, at `top`, `height` high.
function radioItem(rec, node, text, i, top, height, width) {
  const item = newNode('label', 'radio', node);
  item.style.top = top + 'px';
  item.style.height = height + 'px';
  item.style.width = width - 16 + 'px';
  const input = newNode('input', '', item);
  input.type = 'radio';
  input.name = 'sdv-' + rec.element;
  newNode('span', 'radio-text', item).textContent = text;
  input.addEventListener('change', () => {
    if (!input.checked) return;
    rec.index = i;
    paintRadios(rec);
    fire(rec.handler);
  });
  // The arrows step through the group and round from either end, as on the desktop;
  // WebKit's own radio buttons stop at the ends.
  input.addEventListener('keydown', (e) => {
    const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[e.key];
    if (!step || e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    const n = rec.inputs.length;
    const next = rec.inputs[(i + step + n) % n];
    next.focus({ preventScroll: true });
    if (!next.checked) {
      next.checked = true;
      next.dispatchEvent(new Event('change'));
    }
  });
  input.addEventListener('focus', () => item.classList.add('focused'));
  input.addEventListener('blur', () => item.classList.remove('focused'));
  rec.inputs.push(input);
}

// A group's caption and its items, one a line of `text` after the first, spread over
// the height the caption leaves.
function radioGroup(rec, parent, width, height, text) {
  const lines = text.split('\n');
  const node = document.createElement('fieldset');
  node.className = 'radiogroup';
  // Opaque in its parent's colour: it hides what lies under it.
  const background = parent.node.style.background || FACE;
  node.style.background = background;
  newNode('div', 'group-frame', node);
  const legend = newNode('legend', 'group-caption', node);
  legend.style.background = background;
  legend.textContent = lines[0];
  rec.inputs = [];
  rec.index = -1;
  const items = lines.slice(1);
  const captionHeight = strikeFor(rec.font.height).cell;
  const available = height - captionHeight - 5;
  const rowHeight = Math.max(1, Math.floor(available / items.length));
  const first = captionHeight + 1 + Math.floor((available % items.length) / 2);
  items.forEach((item, i) => radioItem(rec, node, item, i, first + i * rowHeight, rowHeight, width));
  rec.focus = null; // the checked item takes it
  paintRadios(rec);
  return node;
}

function memo(rec, name, text) {
  const node = document.createElement('textarea');
  node.className = 'memo';
  node.value = text;
  node.setSelectionRange(0, 0); // the caret at the start, as a new memo has it
  node.spellcheck = false;
  node.setAttribute('aria-label', name);
  node.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === 'Escape') e.stopPropagation();
  });
  rec.focus = node;
  return node;
}

// The bevels: a box edge, or a frame of two edges a pixel apart.
function bevel(kind) {
  const node = document.createElement('div');
  node.className = 'bevel ' + kind;
  if (kind.startsWith('bevel-frame')) {
    newNode('div', 'edge second', node);
    newNode('div', 'edge first', node);
  }
  node.setAttribute('aria-hidden', 'true');
  return node;
}

function controlNode(rec, parent, name, width, height, text) {
  switch (rec.kind) {
    case 'button':
    case 'bitbtn':
      return pushButton(rec, text);
    case 'image':
      return imageBox(rec, name);
    case 'label':
      return label(text);
    case 'panel':
      return panel(name);
    case 'radiogroup':
      return radioGroup(rec, parent, width, height, text);
    case 'memo':
      return memo(rec, name, text);
    default:
      return bevel(rec.kind);
  }
}

SDV.control = function (element, parentElement, kind, name, left, top, width, height, text) {
  const parent = page.elements.get(parentElement);
  const rec = { kind, element, name, parent, form: parent.form, created: ++page.created, tab: -1, disabled: false };
  rec.font = Object.assign({}, parent.font);
  const graphic = kind === 'image' || kind === 'label' || kind.startsWith('bevel');
  const node = controlNode(rec, parent, name, width, height, text);
  node.dataset.name = name;
  node.classList.add('control', graphic ? 'graphic' : 'windowed');
  node.style.left = left + 'px';
  node.style.top = top + 'px';
  node.style.width = width + 'px';
  node.style.height = height + 'px';
  applyFont(node, rec.font);
  rec.node = node;
  parent.node.append(node);
  page.elements.set(element, rec);
};

// A control goes with its node, and a panel with the controls on it.
SDV.remove = function (element) {
  const rec = page.elements.get(element);
  if (!rec) return;
  rec.node.remove();
  page.elements.delete(element);
  if (rec.form && rec.form.defaultButton === rec) rec.form.defaultButton = null;
  for (const [key, other] of page.elements) {
    for (let r = other.parent; r; r = r.parent) {
      if (r === rec) {
        page.elements.delete(key);
        break;
      }
    }
  }
};
