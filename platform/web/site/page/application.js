// The application: the page's title and icon, the game's start, its failure to start,
// and its end when the main window closes.
import { SDV, changed, newNode, page, statusLine } from './state.js';
import { stopTimers } from './timers.js';
import { closeSounds } from './sound.js';

SDV.setTitle = function (text) {
  document.title = text;
};

SDV.setIcon = function (rgba, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  const url = canvas.toDataURL();
  if (width === 16 || !page.smallIcon) {
    page.smallIcon = url;
    for (const icon of document.querySelectorAll('.caption-icon')) {
      icon.src = url;
      icon.hidden = false;
    }
  }
  let link = document.querySelector('link[rel=icon]');
  if (!link) link = newNode('link', '', document.head);
  link.rel = 'icon';
  link.href = url;
};

SDV.started = function () {
  page.running = true;
  document.body.dataset.state = 'running';
  changed();
};

// A line under the game, with a button that does `onAction`.
function showNotice(text, action, onAction) {
  statusLine.textContent = '';
  statusLine.hidden = false;
  newNode('span', 'notice-text', statusLine).textContent = text + ' ';
  if (action) {
    const b = newNode('button', 'notice-button', statusLine);
    b.type = 'button';
    b.textContent = action;
    b.addEventListener('click', onAction);
  }
}

SDV.failed = function () {
  page.running = false;
  document.body.dataset.state = 'failed';
  document.body.dataset.startupFailed = '';
  showNotice('Игра не запустилась.', 'Попробовать снова', () => location.reload());
};

// The main window's closing ends the game: every window goes, the page offers a restart.
SDV.closeForm = function (element, main) {
  SDV.hideForm(element);
  if (!main) return;
  for (const rec of page.elements.values()) if (rec.kind === 'form') rec.win.hidden = true;
  page.running = false;
  stopTimers();
  closeSounds();
  document.body.dataset.state = 'closed';
  showNotice('Игра закрыта.', 'Начать снова', () => location.reload());
};
