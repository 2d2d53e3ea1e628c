// The modal boxes: the confirmation (Yes 6, No 7, closed 2) and the error report (OK 1).
// While one is up no event enters the program; the handler that asked waits for the answer.
import { SDV, changed, newNode, page } from './state.js';
import { centredOnPixels, isLetter, plain, setMnemonicText } from './text.js';
import { boxIcon } from './pictures.js';
import { activate, captionBar, centre } from './windows.js';
import { closeMenu } from './menus.js';
import { missingOwnPiece, pointAtCustomSet } from './custom_set.js';

const KINDS = {
  confirm: {
    form: 'Confirm', icon: 'question', iconLabel: 'Вопрос', closed: 2, escape: 7,
    answers: [['&Yes', 6, 'Yes'], ['&No', 7, 'No']],
  },
  stop: { form: 'ErrorBox', icon: 'stop', iconLabel: 'Ошибка', closed: 1, escape: 1, answers: [['OK', 1, 'OK']] },
};

function boxWindow(overlay, kind, caption) {
  const win = newNode('div', 'window box', overlay);
  win.dataset.form = kind.form;
  win.setAttribute('role', 'dialog');
  win.setAttribute('aria-modal', 'true');
  win.setAttribute('aria-label', caption);
  win.tabIndex = -1;
  return win;
}

function boxBody(win, kind, text) {
  const body = newNode('div', 'box-body', win);
  const icon = boxIcon(kind.icon);
  icon.dataset.icon = kind.icon;
  icon.setAttribute('role', 'img');
  icon.setAttribute('aria-label', kind.iconLabel);
  body.append(icon);
  const message = newNode('div', 'box-text', body);
  message.textContent = text.replace(/\r\n/g, '\n');
  message.dataset.name = 'Text';
}

// The answers' buttons; a focused one is framed as the default.
function boxButtons(win, kind, finish) {
  const row = newNode('div', 'box-buttons', win);
  return kind.answers.map(([label, value, name]) => {
    const b = newNode('button', 'push', row);
    b.type = 'button';
    b.dataset.name = name;
    b.setAttribute('aria-label', plain(label));
    b.letter = setMnemonicText(newNode('span', 'push-text', b), label);
    centredOnPixels(b);
    b.addEventListener('click', () => finish(value));
    b.addEventListener('focus', () => {
      for (const o of row.children) o.classList.toggle('default', o === b);
    });
    return b;
  });
}

// The box's keys: Escape, Tab among the buttons, Enter, the buttons' letters; the
// game's shortcuts do nothing while it is up.
function boxKey(e, kind, buttons, finish) {
  e.stopPropagation();
  if (e.key === 'Escape') {
    e.preventDefault();
    finish(kind.escape);
  } else if (e.key === 'Tab') {
    e.preventDefault();
    const at = buttons.indexOf(document.activeElement);
    buttons[(at + (e.shiftKey ? buttons.length - 1 : 1) + buttons.length) % buttons.length].focus();
  } else if (e.key === 'Enter') {
    e.preventDefault();
    (buttons.includes(document.activeElement) ? document.activeElement : buttons[0]).click();
  } else if (!e.ctrlKey) {
    const b = buttons.find((o) => isLetter(e, o.letter));
    if (b) {
      e.preventDefault();
      b.click();
    }
  } else if (page.shortcuts.has(e.key) || e.key === 'Alt') {
    e.preventDefault();
  }
}

// A modal box of kind "confirm" or "stop"; the promise gives the answer's code.
SDV.messageBox = function (kindName, caption, text) {
  return new Promise((resolve) => {
    const kind = KINDS[kindName] || KINDS.stop;
    ++page.modal;
    closeMenu();
    const previousFocus = document.activeElement;
    const previousForm = page.activeForm;
    const overlay = newNode('div', 'modal-overlay', document.body);
    const win = boxWindow(overlay, kind, caption);
    const finish = (answer) => {
      overlay.remove();
      --page.modal;
      if (previousForm && !previousForm.win.hidden) activate(previousForm);
      if (previousFocus && previousFocus.focus && previousFocus.offsetParent !== null)
        previousFocus.focus({ preventScroll: true });
      resolve(answer);
      if (missingOwnPiece(text)) pointAtCustomSet();
      changed();
    };
    captionBar(win, caption, [['close', 'Закрыть', () => finish(kind.closed)]]);
    boxBody(win, kind, text);
    const buttons = boxButtons(win, kind, finish);
    win.addEventListener('keydown', (e) => boxKey(e, kind, buttons, finish));
    overlay.addEventListener('keydown', (e) => e.stopPropagation());
    win.style.zIndex = String(++page.topZ + 1000);
    centre(win);
    buttons[0].classList.add('default');
    buttons[0].focus({ preventScroll: true });
    if (page.activeForm) page.activeForm.win.classList.add('inactive');
  });
};
