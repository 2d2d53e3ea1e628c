// The menu bar: its submenus and their items, the check marks, the shortcuts, and the
// keys of the bar and of an open menu.
import { SDV, fire, newNode, page } from './state.js';
import { isLetter, plain, setMnemonicText } from './text.js';
import { scale } from './screen.js';

const KEYS = { 1: 'F1', 2: 'F2', 3: 'F3', 10: 'F10' };
let openMenu = null; // the submenu shown

SDV.menu = function (element, formElement) {
  const form = page.elements.get(formElement);
  const bar = newNode('div', 'menubar', form.menuHolder);
  bar.setAttribute('role', 'menubar');
  bar.dataset.name = 'MainMenu1';
  const menu = { kind: 'menu', element, form, node: bar, submenus: [] };
  form.menu = menu;
  page.elements.set(element, menu);
};

// A submenu: its title on the bar and its list below.
function submenu(element, menu, name, caption) {
  const title = newNode('div', 'menu-title', menu.node);
  title.setAttribute('role', 'menuitem');
  title.setAttribute('aria-haspopup', 'true');
  title.setAttribute('aria-expanded', 'false');
  title.dataset.name = name;
  title.setAttribute('aria-label', plain(caption));
  const letter = setMnemonicText(newNode('span', '', title), caption);
  const list = newNode('div', 'menu-list', menu.form.win);
  list.setAttribute('role', 'menu');
  list.hidden = true;
  list.dataset.name = name;
  const sub = { kind: 'submenu', element, name, node: title, list, letter, items: [], menu, form: menu.form };
  title.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    if (page.modal > 0 || page.busy) return;
    if (openMenu === sub) closeMenu();
    else showMenu(sub, false);
  });
  title.addEventListener('pointerenter', () => {
    if (openMenu && openMenu !== sub) showMenu(sub, false);
  });
  menu.submenus.push(sub);
  page.elements.set(element, sub);
}

function itemRow(sub, name, caption, key, checked) {
  const row = newNode('div', 'menu-item', sub.list);
  row.setAttribute('role', 'menuitemcheckbox');
  row.setAttribute('aria-checked', String(!!checked));
  row.setAttribute('aria-label', plain(caption));
  row.dataset.name = name;
  row.tabIndex = -1;
  row.classList.toggle('checked', !!checked);
  newNode('span', 'menu-check', row);
  const letter = setMnemonicText(newNode('span', 'menu-text', row), caption);
  const shortcut = newNode('span', 'menu-shortcut', row);
  if (KEYS[key]) {
    shortcut.dataset.shortcut = KEYS[key];
    row.setAttribute('aria-keyshortcuts', KEYS[key]);
  }
  return { row, letter };
}

// An item of the submenu `parentElement`, or a submenu when its parent is the bar; key
// -2 is a separator, 1, 2, 3 and 10 the F keys.
SDV.menuItem = function (element, parentElement, name, caption, key, checked, handler) {
  const parent = page.elements.get(parentElement);
  if (parent.kind === 'menu') return submenu(element, parent, name, caption);
  const sub = parent;
  if (key === -2) {
    const line = newNode('div', 'menu-separator', sub.list);
    line.setAttribute('role', 'separator');
    line.dataset.name = name;
    return;
  }
  const { row, letter } = itemRow(sub, name, caption, key, checked);
  const item = { kind: 'item', element, name, node: row, letter, handler, sub, form: sub.form, key: KEYS[key] };
  sub.items.push(item);
  if (KEYS[key]) page.shortcuts.set(KEYS[key], item);
  row.addEventListener('pointerenter', () => highlight(item));
  row.addEventListener('click', () => choose(item));
  page.elements.set(element, item);
};

SDV.menuChecked = function (element, checked) {
  const item = page.elements.get(element);
  item.node.classList.toggle('checked', !!checked);
  item.node.setAttribute('aria-checked', String(!!checked));
};

// A window's menus go with it: its open menu closes, and its shortcuts are again those
// of another window's items that have the same key, or no one's.
export function forgetMenus(form) {
  if (openMenu && openMenu.form === form) closeMenu();
  for (const [key, item] of page.shortcuts) if (item.form === form) page.shortcuts.delete(key);
  for (const rec of page.elements.values())
    if (rec.kind === 'item' && rec.key && rec.form !== form && !page.shortcuts.has(rec.key)) page.shortcuts.set(rec.key, rec);
}

function showMenu(sub, byKeyboard) {
  closeMenu();
  openMenu = sub;
  sub.node.classList.add('open');
  sub.node.setAttribute('aria-expanded', 'true');
  const win = sub.form.win;
  const at = sub.node.getBoundingClientRect();
  const origin = win.getBoundingClientRect();
  sub.list.style.left = Math.round((at.left - origin.left) / scale()) + 'px';
  sub.list.style.top = Math.round((at.bottom - origin.top) / scale()) + 'px';
  sub.list.hidden = false;
  sub.previousFocus = document.activeElement;
  highlight(byKeyboard ? sub.items[0] : null);
  win.focus({ preventScroll: true });
}

export function closeMenu() {
  if (!openMenu) return;
  const sub = openMenu;
  openMenu = null;
  sub.node.classList.remove('open');
  sub.node.setAttribute('aria-expanded', 'false');
  sub.list.hidden = true;
  for (const item of sub.items) item.node.classList.remove('highlighted');
  const back = sub.previousFocus;
  if (back && back !== document.body && back.offsetParent !== null) back.focus({ preventScroll: true });
}

function highlight(item) {
  if (!openMenu) return;
  for (const other of openMenu.items) other.node.classList.toggle('highlighted', other === item);
  openMenu.highlighted = item;
}

function choose(item) {
  closeMenu();
  fire(item.handler);
}

document.addEventListener('pointerdown', (e) => {
  if (openMenu && !openMenu.list.contains(e.target) && !openMenu.node.contains(e.target)) closeMenu();
});

// Alt+letter on the active window's menu bar opens that submenu.
function barKey(e) {
  const form = page.activeForm;
  if (e.altKey && !e.ctrlKey && form && form.menu) {
    const sub = form.menu.submenus.find((s) => isLetter(e, s.letter));
    if (sub) {
      e.preventDefault();
      e.stopPropagation();
      showMenu(sub, true);
    }
  }
  if (e.key === 'Alt') e.preventDefault();
}

// The game's keys: the shortcuts in every window, Alt+letter on the main window's
// menu bar, and the open menu's own keys. The browser's uses of them are prevented.
document.addEventListener(
  'keydown',
  (e) => {
    if (!page.running || page.modal > 0) return;
    // The keys are the game's while it has the focus, not while the page's own
    // controls under it have.
    const focused = document.activeElement;
    if (focused && focused.closest && focused.closest('#outside, #status')) return;
    // A shortcut is its key alone, and not while a menu of the bar is open.
    if (page.shortcuts.has(e.key)) {
      e.preventDefault();
      if (!openMenu && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey) fire(page.shortcuts.get(e.key).handler);
      return;
    }
    if (openMenu) {
      e.preventDefault();
      e.stopPropagation();
      menuKey(e);
      return;
    }
    barKey(e);
  },
  true
);

// A letter chooses the open menu's item, or with Alt opens another submenu.
function letterKey(e, sub) {
  const item = sub.items.find((i) => isLetter(e, i.letter));
  if (item) {
    choose(item);
  } else if (e.altKey) {
    const other = sub.menu.submenus.find((s) => isLetter(e, s.letter));
    if (other) showMenu(other, true);
  }
}

function menuKey(e) {
  const sub = openMenu;
  const items = sub.items;
  const at = items.indexOf(sub.highlighted);
  const submenus = sub.menu.submenus;
  switch (e.key) {
    case 'Escape':
    case 'Alt':
      closeMenu();
      return;
    case 'ArrowDown':
      highlight(items[(at + 1) % items.length]);
      return;
    case 'ArrowUp':
      highlight(items[(at + items.length - 1) % items.length]);
      return;
    case 'ArrowRight':
    case 'ArrowLeft': {
      const i = submenus.indexOf(sub);
      const step = e.key === 'ArrowRight' ? 1 : submenus.length - 1;
      showMenu(submenus[(i + step) % submenus.length], true);
      return;
    }
    case 'Enter':
    case ' ':
      if (sub.highlighted) choose(sub.highlighted);
      return;
  }
  letterKey(e, sub);
}
