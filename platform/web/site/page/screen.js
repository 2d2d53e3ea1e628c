// The page at the size of the screen it is on. The whole page (windows, menus, boxes and
// the bottom strip) is drawn enlarged by a whole factor, as a screen of a higher
// device-pixel ratio draws it: the body is laid out at the viewport's size over the
// factor and scaled by it, so every pixel of the game becomes a square of factor ×
// factor. The factor is the largest at which the main window and the strip fit the
// viewport, or a smaller one the player chose (kept in the browser's storage); it
// follows the viewport as it changes. Windows are kept inside the page above the strip.
import { desktop } from './state.js';

const STRIP = 32; // the bottom strip's height, in the page's pixels (style.css)
// The main window's size until it is first shown (caption, menu bar and client area).
const mainSize = { width: 358, height: 304 };
const KEY = 'sdvigayki.scale';

let factor = 1;
let mainWin = null;
const chooser = document.getElementById('scale');

// The factor the page is drawn at now.
export function scale() {
  return factor;
}

function chosen() {
  try {
    const value = Number(localStorage.getItem(KEY));
    return Number.isInteger(value) && value >= 1 ? value : 0;
  } catch {
    return 0;
  }
}

function choose(value) {
  try {
    if (value) localStorage.setItem(KEY, String(value));
    else localStorage.removeItem(KEY);
  } catch {
    // Storage refused (a private window): the choice lasts as long as the page.
  }
  wanted = value;
  fit();
}
let wanted = chosen();

// The largest whole factor at which the main window and the strip fit width × height.
export function largestFit(width, height) {
  return Math.max(1, Math.floor(Math.min(width / mainSize.width, (height + 0.01) / (mainSize.height + STRIP))));
}

function fillChooser(best) {
  if (!chooser) return;
  const values = [0];
  for (let f = 1; f <= Math.max(best, wanted); ++f) values.push(f);
  const texts = values.map((f) => (f ? '×' + f : 'Авто (×' + best + ')'));
  if (chooser.options.length !== values.length || chooser.options[0].text !== texts[0]) {
    chooser.textContent = '';
    values.forEach((f, i) => chooser.add(new Option(texts[i], String(f))));
  }
  chooser.value = String(wanted);
}

// Puts a window where it belongs: centred in the page until the player moved it, and
// inside the page above the strip in any case.
export function place(win) {
  const room = { width: desktop.clientWidth, height: desktop.clientHeight };
  const width = win.offsetWidth;
  const height = win.offsetHeight;
  let left = win.dataset.moved !== undefined ? win.offsetLeft : Math.floor((room.width - width) / 2);
  let top = win.dataset.moved !== undefined ? win.offsetTop : Math.floor((room.height - height) / 2);
  left = Math.max(0, Math.min(left, room.width - width));
  top = Math.max(0, Math.min(top, room.height - height));
  win.style.left = left + 'px';
  win.style.top = top + 'px';
}

// Fits the page to the viewport: the factor, the body's size, and every window placed.
export function fit() {
  const width = document.documentElement.clientWidth || innerWidth;
  const height = document.documentElement.clientHeight || innerHeight;
  if (mainWin && !mainWin.hidden) {
    mainSize.width = mainWin.offsetWidth;
    mainSize.height = mainWin.offsetHeight;
  }
  const best = largestFit(width, height);
  factor = wanted ? Math.min(wanted, best) : best;
  const body = document.body.style;
  body.width = width / factor + 'px';
  body.height = height / factor + 'px';
  body.transform = factor > 1 ? 'scale(' + factor + ')' : '';
  document.body.dataset.scale = String(factor);
  fillChooser(best);
  for (const win of document.querySelectorAll('#desktop > .window:not([hidden]), .modal-overlay > .window')) place(win);
}

// The main window, when first shown: the factor is fitted to its real size.
export function mainWindowShown(win) {
  if (mainWin) return;
  mainWin = win;
  fit();
}

if (chooser) chooser.addEventListener('change', () => choose(Number(chooser.value)));
addEventListener('resize', fit);
fit();

// A touch screen: a tap is a click at once (style.css: no double-tap zoom, no
// selection); a long press opens no menu on the game.
document.addEventListener('contextmenu', (e) => {
  if (!e.target.closest || !e.target.closest('input, textarea')) e.preventDefault();
});
