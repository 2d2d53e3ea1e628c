// Texts: the game's fonts on the page's nodes, captions with their & accelerators, and
// which key press is an accelerator's letter.
import { cssColor } from './state.js';

// The strikes of the classic face: pixel size and the character height it serves.
const STRIKES = [
  { cell: 13, height: 11 },
  { cell: 16, height: 13 },
  { cell: 20, height: 16 },
];

export function strikeFor(height) {
  let chosen = STRIKES[0];
  for (const s of STRIKES) if (s.height <= height) chosen = s;
  return chosen;
}

function otherFamily(face) {
  if (face === 'Times New Roman') return "'Times New Roman', 'Liberation Serif', serif";
  if (face === 'Arial') return "Arial, 'Liberation Sans', sans-serif";
  return face + ', sans-serif';
}

// Sets a node's font from the game's: the classic face from its strikes, the
// others by their metric-compatible stand-ins.
export function applyFont(node, font) {
  const s = node.style;
  if (font.face === 'MS Sans Serif') {
    const strike = strikeFor(font.height);
    s.fontFamily = "'Classic Sans " + strike.cell + "', 'MS Sans Serif', sans-serif";
    s.fontSize = strike.cell + 'px';
    s.lineHeight = strike.cell + 'px';
    s.fontWeight = 'normal';
    s.fontStyle = 'normal';
    // A bitmap face has no bold: the glyphs are drawn twice, a pixel apart.
    s.letterSpacing = font.bold ? '1px' : '0';
    s.textShadow = font.bold ? '1px 0 0 currentColor' : 'none';
    node.dataset.bitmapFace = String(strike.cell);
  } else {
    s.fontFamily = otherFamily(font.face);
    s.fontSize = font.height + 'px';
    s.lineHeight = 'normal';
    s.fontWeight = font.bold ? 'bold' : 'normal';
    s.fontStyle = font.italic ? 'italic' : 'normal';
    s.letterSpacing = '0';
    s.textShadow = 'none';
    delete node.dataset.bitmapFace;
  }
  s.color = cssColor(font.color);
}

// A caption's text with its & accelerator underlined; returns the letter, lower-case.
export function setMnemonicText(node, caption) {
  node.textContent = '';
  let letter = '';
  let run = '';
  for (let i = 0; i < caption.length; ++i) {
    const c = caption[i];
    if (c === '&' && i + 1 < caption.length) {
      ++i;
      if (caption[i] === '&') {
        run += '&';
      } else {
        if (run) node.append(run);
        run = '';
        const u = document.createElement('u');
        u.textContent = caption[i];
        node.append(u);
        if (!letter) letter = caption[i].toLowerCase();
      }
    } else {
      run += c;
    }
  }
  if (run) node.append(run);
  return letter;
}

// Whether a key press is an accelerator's letter: by the character it types, or by
// its place on the keyboard in the Russian layout or, for a Latin letter, the Latin one.
const RUSSIAN = {
  KeyQ: 'й', KeyW: 'ц', KeyE: 'у', KeyR: 'к', KeyT: 'е', KeyY: 'н', KeyU: 'г', KeyI: 'ш', KeyO: 'щ', KeyP: 'з',
  BracketLeft: 'х', BracketRight: 'ъ', KeyA: 'ф', KeyS: 'ы', KeyD: 'в', KeyF: 'а', KeyG: 'п', KeyH: 'р', KeyJ: 'о',
  KeyK: 'л', KeyL: 'д', Semicolon: 'ж', Quote: 'э', KeyZ: 'я', KeyX: 'ч', KeyC: 'с', KeyV: 'м', KeyB: 'и',
  KeyN: 'т', KeyM: 'ь', Comma: 'б', Period: 'ю', Backquote: 'ё',
};
export function isLetter(e, letter) {
  if (!letter) return false;
  if (e.key.length === 1 && e.key.toLowerCase() === letter) return true;
  return RUSSIAN[e.code] === letter || e.code === 'Key' + letter.toUpperCase();
}

export function plain(caption) {
  return caption.replace(/&(.)/g, '$1');
}

// A push button's caption (and glyph) centred as the desktop centres it: the space left
// over halved and rounded down, so the text's strokes fall on whole pixels; a flex box's
// centring would put them on half pixels where the space left over is odd.
const centring = window.ResizeObserver
  ? new ResizeObserver((entries) => {
      for (const e of entries) centreOnPixels(e.target.closest('.push'));
    })
  : null;

function centreOnPixels(button) {
  if (!button) return;
  const parts = [...button.children].filter((k) => k.getClientRects().length > 0);
  if (parts.length === 0) return;
  const gap = parseFloat(getComputedStyle(button).columnGap) || 0;
  let width = gap * (parts.length - 1);
  let height = 0;
  for (const k of parts) {
    width += k.offsetWidth;
    height = Math.max(height, k.offsetHeight);
  }
  button.style.paddingLeft = Math.max(0, Math.floor((button.offsetWidth - width) / 2)) + 'px';
  button.style.paddingTop = Math.max(0, Math.floor((button.offsetHeight - height) / 2)) + 'px';
}

export function centredOnPixels(button) {
  if (!centring) return;
  button.classList.add('pixel-centred');
  centring.observe(button, { box: 'border-box' });
  for (const k of button.children) centring.observe(k, { box: 'border-box' });
}
