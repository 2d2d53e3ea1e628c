// The bare page's 16 buttons, made and swapped by the page's own script.
'use strict';
const client = document.querySelector('[data-client]');
const buttons = [];
for (let k = 1; k <= 16; ++k) {
  const b = document.createElement('button');
  b.dataset.name = 'b' + k;
  b.style.left = 15 + 52 * ((k - 1) % 4) + 'px';
  b.style.top = 15 + 52 * Math.floor((k - 1) / 4) + 'px';
  b.textContent = k < 16 ? String(k) : '';
  b.hidden = k === 16;
  b.addEventListener('click', () => swap(k));
  client.append(b);
  buttons[k] = b;
}
// A click on a tile beside the hole moves it there.
function swap(k) {
  const hole = buttons.findIndex((b, i) => i > 0 && b.hidden);
  const near = Math.abs(hole - k) === 4 || (Math.abs(hole - k) === 1 && Math.floor((hole - 1) / 4) === Math.floor((k - 1) / 4));
  if (!near) return;
  buttons[hole].textContent = buttons[k].textContent;
  buttons[hole].hidden = false;
  buttons[k].textContent = '';
  buttons[k].hidden = true;
}
document.body.dataset.state = 'running';
