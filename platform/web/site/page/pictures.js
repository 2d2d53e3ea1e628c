// The pictures drawn here: the radio buttons, the menu's check marks, the OK button's
// glyph and the boxes' icons.
import { DARK, FACE, SHADOW } from './state.js';

// A picture from rows of characters, each a pixel of the colour the map gives it.
function pixelArt(rows, colours) {
  const canvas = document.createElement('canvas');
  canvas.width = rows[0].length;
  canvas.height = rows.length;
  const g = canvas.getContext('2d');
  rows.forEach((row, y) => {
    for (let x = 0; x < row.length; ++x) {
      const c = colours[row[x]];
      if (c) {
        g.fillStyle = c;
        g.fillRect(x, y, 1, 1);
      }
    }
  });
  return canvas;
}

const RADIO_ROWS = [
  '....gggg....',
  '..ggddddgg..',
  '.gdd....ddw.',
  '.gd......fw.',
  'gd........fw',
  'gd........fw',
  'gd........fw',
  'gd........fw',
  '.gd......fw.',
  '.gff....ffw.',
  '..wwffffww..',
  '....wwww....',
];
const RADIO_DOT = ['....', '.xx.', 'xxxx', 'xxxx', '.xx.'];

function inside(x, y) {
  const dx = x - 5.5;
  const dy = y - 5.5;
  return dx * dx + dy * dy < 22;
}

// Each of the four pictures is drawn once: every radio button of a state shows the same.
const radioPictures = new Map();
export function radioPicture(checked, disabled) {
  const key = (checked ? 1 : 0) + (disabled ? 2 : 0);
  if (!radioPictures.has(key)) radioPictures.set(key, drawRadio(checked, disabled));
  return radioPictures.get(key);
}

function drawRadio(checked, disabled) {
  const rows = RADIO_ROWS.map((r) => r.split(''));
  for (let y = 1; y < 11; ++y)
    for (let x = 1; x < 11; ++x) if (rows[y][x] === '.') rows[y][x] = inside(x, y) ? 'i' : '.';
  if (checked)
    RADIO_DOT.forEach((r, dy) => {
      for (let dx = 0; dx < 4; ++dx) if (r[dx] === 'x') rows[3 + dy][4 + dx] = 'x';
    });
  return pixelArt(
    rows.map((r) => r.join('')),
    { g: SHADOW, d: DARK, w: '#ffffff', f: FACE, i: disabled ? FACE : '#ffffff', x: disabled ? SHADOW : '#000000' }
  ).toDataURL();
}

// The menu's check mark, black and on the highlight white.
const CHECK_ROWS = ['......x', '.....xx', 'x...xxx', 'xx.xxx.', 'xxxxx..', '.xxx...', '..x....'];
document.documentElement.style.setProperty('--check', 'url(' + pixelArt(CHECK_ROWS, { x: '#000000' }).toDataURL() + ')');
document.documentElement.style.setProperty(
  '--check-highlighted',
  'url(' + pixelArt(CHECK_ROWS, { x: '#ffffff' }).toDataURL() + ')'
);

// A pen `pen` pixels wide along the points, moved by (dx, dy).
function stroke(g, points, dx, dy, colour, pen) {
  g.fillStyle = colour;
  const half = pen === 3 ? 1 : 0;
  for (let i = 0; i + 1 < points.length; ++i) {
    const [x0, y0] = points[i];
    const [x1, y1] = points[i + 1];
    const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
    for (let k = 0; k <= steps; ++k) {
      const x = Math.round(x0 + ((x1 - x0) * k) / steps) + dx;
      const y = Math.round(y0 + ((y1 - y0) * k) / steps) + dy;
      g.fillRect(x - half, y - half, pen, pen);
    }
  }
}

function canvasOf(side) {
  const canvas = document.createElement('canvas');
  canvas.width = side;
  canvas.height = side;
  return canvas;
}

// The OK button's glyph: a green check mark, a three-pixel pen along two strokes.
export function checkGlyph() {
  const canvas = canvasOf(16);
  const g = canvas.getContext('2d');
  const mark = [
    [2, 8],
    [6, 12],
    [13, 3],
  ];
  stroke(g, mark, 1, 1, '#004000', 3);
  stroke(g, mark, 0, 0, '#00a000', 3);
  stroke(g, mark, 0, -1, '#80e880', 1);
  return canvas;
}

function stopIcon(g) {
  g.fillStyle = '#000000';
  g.beginPath();
  g.arc(16, 16, 15, 0, 2 * Math.PI);
  g.fill();
  g.fillStyle = '#ff0000';
  g.beginPath();
  g.arc(16, 16, 14, 0, 2 * Math.PI);
  g.fill();
  g.fillStyle = '#ffffff';
  for (let i = -6; i <= 6; ++i) {
    g.fillRect(16 + i - 1, 16 + i - 1, 3, 3);
    g.fillRect(16 + i - 1, 16 - i - 1, 3, 3);
  }
}

function questionIcon(g) {
  g.fillStyle = '#000000';
  g.beginPath();
  g.arc(16, 14, 14, 0, 2 * Math.PI);
  g.moveTo(8, 24);
  g.lineTo(6, 31);
  g.lineTo(16, 26);
  g.fill();
  g.fillStyle = '#ffffff';
  g.beginPath();
  g.arc(16, 14, 13, 0, 2 * Math.PI);
  g.fill();
  g.fillStyle = '#0000ff';
  g.font = 'bold 20px Arial, "Liberation Sans", sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText('?', 16, 15);
}

// The boxes' icons, 32 x 32: 'stop' or 'question'.
export function boxIcon(kind) {
  const canvas = canvasOf(32);
  canvas.className = 'box-icon';
  const g = canvas.getContext('2d');
  if (kind === 'stop') stopIcon(g);
  else questionIcon(g);
  return canvas;
}
