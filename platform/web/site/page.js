// The page's side of the game: the windows, controls, menus, boxes, timers and sounds
// the WebAssembly program asks for (platform/web/*.cpp call SDV.*), and the events that
// go back into it through sdv_fire. Everything is drawn here; nothing is loaded from
// another host.
'use strict';

(function () {
  const SDV = (window.SDV = {});
  const desktop = document.getElementById('desktop');
  const status = document.getElementById('status');

  // What the page's audio graph was given, for the tests: one entry per event,
  // {event: 'open' | 'play' | 'close', name, frames, channels, rate, audible}.
  window.sdvAudioLog = [];

  const elements = new Map(); // element number -> record
  let created = 0;
  let busy = false; // a handler is running, or suspended on a modal box
  let modal = 0; // modal boxes up
  let activeForm = null;
  let topZ = 10;
  let title = '';
  let smallIcon = null; // the caption bars' picture, as a data URL

  const FACE = '#d4d0c8';
  const SHADOW = '#808080';
  const DARK = '#404040';

  // --- Events into the program ------------------------------------------------

  function fire(handler) {
    if (handler === undefined || handler < 0 || busy || modal > 0 || !running) return;
    busy = true;
    let result;
    try {
      result = Module.ccall('sdv_fire', null, ['number'], [handler], { async: true });
    } catch (e) {
      busy = false;
      throw e;
    }
    Promise.resolve(result).finally(() => {
      busy = false;
    });
  }
  let running = false;

  // --- Texts -------------------------------------------------------------------

  // The strikes of the classic face: pixel size and the character height it serves.
  const STRIKES = [
    { cell: 13, height: 11 },
    { cell: 16, height: 13 },
    { cell: 20, height: 16 },
  ];

  function strikeFor(height) {
    let chosen = STRIKES[0];
    for (const s of STRIKES) if (s.height <= height) chosen = s;
    return chosen;
  }

  function cssColor(value) {
    return '#' + (value >>> 0).toString(16).padStart(6, '0');
  }

  // Sets a node's font from the game's: the classic face from its strikes, the
  // others by their metric-compatible stand-ins.
  function applyFont(node, font) {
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
      const family =
        font.face === 'Times New Roman'
          ? "'Times New Roman', 'Liberation Serif', serif"
          : font.face === 'Arial'
            ? "Arial, 'Liberation Sans', sans-serif"
            : font.face + ', sans-serif';
      s.fontFamily = family;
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
  function setMnemonicText(node, caption) {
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
  function isLetter(e, letter) {
    if (!letter) return false;
    if (e.key.length === 1 && e.key.toLowerCase() === letter) return true;
    return RUSSIAN[e.code] === letter || e.code === 'Key' + letter.toUpperCase();
  }

  function plain(caption) {
    return caption.replace(/&(.)/g, '$1');
  }

  // --- Pictures drawn here ---------------------------------------------------------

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
  function radioPicture(checked, disabled) {
    const rows = RADIO_ROWS.map((r) => r.split(''));
    for (let y = 1; y < 11; ++y)
      for (let x = 1; x < 11; ++x) if (rows[y][x] === '.' && !('gdwf'.includes(rows[y][x]))) rows[y][x] = inside(x, y) ? 'i' : '.';
    if (checked)
      RADIO_DOT.forEach((r, dy) => {
        for (let dx = 0; dx < 4; ++dx) if (r[dx] === 'x') rows[3 + dy][4 + dx] = 'x';
      });
    return pixelArt(
      rows.map((r) => r.join('')),
      { g: SHADOW, d: DARK, w: '#ffffff', f: FACE, i: disabled ? FACE : '#ffffff', x: disabled ? SHADOW : '#000000' }
    ).toDataURL();
  }
  function inside(x, y) {
    const dx = x - 5.5;
    const dy = y - 5.5;
    return dx * dx + dy * dy < 22;
  }

  // The menu's check mark.
  const CHECK_MARK = pixelArt(
    ['......x', '.....xx', 'x...xxx', 'xx.xxx.', 'xxxxx..', '.xxx...', '..x....'],
    { x: '#000000' }
  ).toDataURL();
  const CHECK_MARK_WHITE = pixelArt(
    ['......x', '.....xx', 'x...xxx', 'xx.xxx.', 'xxxxx..', '.xxx...', '..x....'],
    { x: '#ffffff' }
  ).toDataURL();

  document.documentElement.style.setProperty('--check', 'url(' + CHECK_MARK + ')');
  document.documentElement.style.setProperty('--check-highlighted', 'url(' + CHECK_MARK_WHITE + ')');

  // The OK button's glyph: a green check mark, a three-pixel pen along two strokes.
  function checkGlyph() {
    const canvas = document.createElement('canvas');
    canvas.width = 16;
    canvas.height = 16;
    const g = canvas.getContext('2d');
    const stroke = (points, dx, dy, colour, pen) => {
      g.fillStyle = colour;
      for (let i = 0; i + 1 < points.length; ++i) {
        let [x0, y0] = points[i];
        const [x1, y1] = points[i + 1];
        const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
        for (let k = 0; k <= steps; ++k) {
          const x = Math.round(x0 + ((x1 - x0) * k) / steps) + dx;
          const y = Math.round(y0 + ((y1 - y0) * k) / steps) + dy;
          const half = pen === 3 ? 1 : 0;
          g.fillRect(x - half, y - half, pen, pen);
        }
      }
    };
    const mark = [
      [2, 8],
      [6, 12],
      [13, 3],
    ];
    stroke(mark, 1, 1, '#004000', 3);
    stroke(mark, 0, 0, '#00a000', 3);
    stroke(mark, 0, -1, '#80e880', 1);
    return canvas;
  }

  // The boxes' icons, 32 x 32.
  function boxIcon(kind) {
    const canvas = document.createElement('canvas');
    canvas.width = 32;
    canvas.height = 32;
    canvas.className = 'box-icon';
    const g = canvas.getContext('2d');
    if (kind === 'stop') {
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
    } else {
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
    return canvas;
  }

  // --- Windows -------------------------------------------------------------------

  function newNode(tag, className, parent) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (parent) parent.append(node);
    return node;
  }

  function captionBar(win, text, buttons) {
    const bar = newNode('div', 'caption', win);
    const icon = newNode('img', 'caption-icon', bar);
    icon.alt = '';
    if (smallIcon) icon.src = smallIcon;
    else icon.hidden = true;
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
    return bar;
  }

  // A window moves by its caption bar, within the page.
  function makeMovable(win, bar) {
    bar.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      const startX = e.clientX;
      const startY = e.clientY;
      const left = win.offsetLeft;
      const top = win.offsetTop;
      bar.setPointerCapture(e.pointerId);
      const move = (m) => {
        win.style.left = Math.round(left + m.clientX - startX) + 'px';
        win.style.top = Math.max(0, Math.round(top + m.clientY - startY)) + 'px';
      };
      const up = () => {
        bar.removeEventListener('pointermove', move);
        bar.removeEventListener('pointerup', up);
      };
      bar.addEventListener('pointermove', move);
      bar.addEventListener('pointerup', up);
    });
  }

  function centre(win) {
    const width = win.offsetWidth;
    const height = win.offsetHeight;
    const area = desktop.getBoundingClientRect();
    win.style.left = Math.max(0, Math.floor((area.width - width) / 2)) + 'px';
    win.style.top = Math.max(0, Math.floor((area.height - height) / 2)) + 'px';
  }

  function activate(form) {
    if (activeForm && activeForm !== form) activeForm.win.classList.add('inactive');
    activeForm = form;
    form.win.classList.remove('inactive');
    form.win.style.zIndex = String(++topZ);
  }

  function activateTopmost() {
    let best = null;
    for (const rec of elements.values())
      if (rec.kind === 'form' && !rec.win.hidden && (!best || +rec.win.style.zIndex > +best.win.style.zIndex)) best = rec;
    if (best) {
      activate(best);
      restoreFocus(best);
    } else {
      activeForm = null;
    }
  }

  SDV.form = function (element, name, caption, width, height, dialog, color, closeHandler) {
    const win = newNode('div', 'window inactive', desktop);
    win.hidden = true;
    win.dataset.form = name;
    win.setAttribute('role', 'dialog');
    win.setAttribute('aria-label', caption);
    win.tabIndex = -1;
    const form = { kind: 'form', element, name, win, dialog, shownBefore: false, placed: false, defaultButton: null };
    form.bar = captionBar(
      win,
      caption,
      dialog
        ? []
        : [
            ['minimize', 'Свернуть', () => win.classList.toggle('minimized')],
            ['close', 'Закрыть', () => fire(closeHandler)],
          ]
    );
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
    win.addEventListener('pointerdown', () => {
      if (activeForm !== form && modal === 0) activate(form);
    });
    win.addEventListener('focusin', (e) => {
      form.lastFocus = e.target;
      if (activeForm !== form) activate(form);
      markDefault(form);
    });
    win.addEventListener('focusout', () => setTimeout(() => markDefault(form), 0));
    win.addEventListener('keydown', (e) => formKey(form, e));
    elements.set(element, form);
  };

  // Returns whether it was hidden, and so is shown now.
  SDV.showForm = function (element) {
    const form = elements.get(element);
    const win = form.win;
    const wasHidden = win.hidden;
    if (wasHidden) {
      win.hidden = false;
      if (!form.placed) {
        form.placed = true;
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

  SDV.removeForm = function (element) {
    const form = elements.get(element);
    if (!form) return;
    form.win.remove();
    for (const sub of form.menu ? form.menu.submenus : []) sub.list.remove();
    elements.delete(element);
    if (activeForm === form) activeForm = null;
  };

  SDV.hideForm = function (element) {
    const form = elements.get(element);
    if (form.win.hidden) return;
    form.win.hidden = true;
    if (activeForm === form) activateTopmost();
  };

  // The main window's closing ends the game: every window goes, the page offers a restart.
  SDV.closeForm = function (element, main) {
    SDV.hideForm(element);
    if (!main) return;
    for (const rec of elements.values()) if (rec.kind === 'form') rec.win.hidden = true;
    running = false;
    for (const t of timers.values()) clearInterval(t.id);
    for (const id of [...sounds.keys()]) SDV.soundClose(id);
    document.body.dataset.state = 'closed';
    showNotice('Игра закрыта.', 'Начать снова', () => location.reload());
  };

  SDV.formVisible = function (element) {
    return !elements.get(element).win.hidden;
  };

  SDV.setDefaultButton = function (element, button) {
    const form = elements.get(element);
    if (form.defaultButton) form.defaultButton.node.classList.remove('default');
    form.defaultButton = button ? elements.get(button) : null;
    markDefault(form);
  };

  // The default button is framed while no other push button has the focus; a focused
  // push button is framed itself.
  function markDefault(form) {
    const focused = document.activeElement;
    const focusedButton =
      focused && focused.classList && focused.classList.contains('push') && form.win.contains(focused) ? focused : null;
    for (const b of form.win.querySelectorAll('.push.default')) if (b !== focusedButton) b.classList.remove('default');
    if (focusedButton) focusedButton.classList.add('default');
    else if (form.defaultButton) form.defaultButton.node.classList.add('default');
  }

  function shown(rec) {
    for (let r = rec; r && r.kind !== 'form'; r = r.parent) if (r.node.hidden) return false;
    return true;
  }

  function usable(rec) {
    for (let r = rec; r && r.kind !== 'form'; r = r.parent) if (r.node.hidden || r.disabled) return false;
    return true;
  }

  function focusTarget(rec) {
    if (rec.kind === 'radiogroup') return rec.inputs[Math.max(0, rec.index)] || null;
    return rec.focus || null;
  }

  // The form's focusable controls: by tab order, then those without one in creation order.
  function tabStops(form) {
    const stops = [];
    for (const rec of elements.values())
      if (rec.form === form && rec.kind !== 'form' && rec.focus !== undefined) stops.push(rec);
    stops.sort((a, b) => (a.tab < 0) - (b.tab < 0) || a.tab - b.tab || a.created - b.created);
    return stops;
  }

  function focusFirst(form) {
    for (const rec of tabStops(form)) {
      const target = focusTarget(rec);
      if (target && usable(rec)) {
        target.focus({ preventScroll: true });
        return;
      }
    }
    form.win.focus({ preventScroll: true });
  }

  function restoreFocus(form) {
    const last = form.lastFocus;
    if (last && form.win.contains(last) && last.offsetParent !== null && !last.disabled) last.focus({ preventScroll: true });
    else form.win.focus({ preventScroll: true });
  }

  function moveFocus(form, forward) {
    const stops = tabStops(form).filter((rec) => usable(rec) && focusTarget(rec));
    if (stops.length === 0) return;
    const focused = document.activeElement;
    let at = stops.findIndex((rec) => rec.node.contains(focused));
    let next;
    if (at < 0) next = forward ? 0 : stops.length - 1;
    else next = (at + (forward ? 1 : stops.length - 1)) % stops.length;
    focusTarget(stops[next]).focus({ preventScroll: true });
  }

  function formKey(form, e) {
    if (modal > 0) return;
    if (e.key === 'Tab' && !e.altKey && !e.ctrlKey) {
      e.preventDefault();
      moveFocus(form, !e.shiftKey);
      return;
    }
    if (e.key === 'Enter' && !e.altKey && !e.ctrlKey && !e.metaKey) {
      const focused = document.activeElement;
      if (focused && (focused.tagName === 'BUTTON' || focused.tagName === 'TEXTAREA')) return;
      e.preventDefault();
      const b = form.defaultButton;
      if (b && usable(b)) b.node.click();
    }
  }

  // --- Controls ------------------------------------------------------------------

  SDV.control = function (element, parentElement, kind, name, left, top, width, height, text) {
    const parent = elements.get(parentElement);
    const rec = { kind, element, name, parent, form: parent.form, created: ++created, tab: -1, disabled: false };
    rec.font = Object.assign({}, parent.font);
    const graphic = kind === 'image' || kind === 'label' || kind.startsWith('bevel');
    let node;
    switch (kind) {
      case 'button':
      case 'bitbtn': {
        node = document.createElement('button');
        node.type = 'button';
        node.className = 'push';
        if (kind === 'bitbtn') {
          const glyph = checkGlyph();
          glyph.className = 'glyph';
          node.append(glyph);
        }
        rec.text = newNode('span', 'push-text', node);
        rec.letter = setMnemonicText(rec.text, text);
        node.setAttribute('aria-label', plain(text));
        if (text === '') node.removeAttribute('aria-label');
        rec.focus = node;
        break;
      }
      case 'image':
        node = document.createElement('div');
        node.className = 'image';
        node.setAttribute('role', 'img');
        node.setAttribute('aria-label', name);
        rec.canvas = newNode('canvas', '', node);
        rec.canvas.hidden = true;
        break;
      case 'label':
        node = document.createElement('div');
        node.className = 'label';
        node.textContent = text;
        break;
      case 'panel':
        node = document.createElement('div');
        node.className = 'panel';
        node.setAttribute('role', 'group');
        node.setAttribute('aria-label', name);
        break;
      case 'radiogroup': {
        const lines = text.split('\n');
        node = document.createElement('fieldset');
        node.className = 'radiogroup';
        // Opaque in its parent's colour: it hides what lies under it.
        node.style.background = parent.node.style.background || '#d4d0c8';
        newNode('div', 'group-frame', node);
        const legend = newNode('legend', 'group-caption', node);
        legend.style.background = parent.node.style.background || '#d4d0c8';
        legend.textContent = lines[0];
        rec.inputs = [];
        rec.index = -1;
        const items = lines.slice(1);
        const captionHeight = strikeFor(rec.font.height).cell;
        const available = height - captionHeight - 5;
        const rowHeight = Math.max(1, Math.floor(available / items.length));
        const first = captionHeight + 1 + Math.floor((available % items.length) / 2);
        items.forEach((item, i) => {
          const label = newNode('label', 'radio', node);
          label.style.top = first + i * rowHeight + 'px';
          label.style.height = rowHeight + 'px';
          label.style.width = width - 16 + 'px';
          const input = newNode('input', '', label);
          input.type = 'radio';
          input.name = 'sdv-' + element;
          newNode('span', 'radio-text', label).textContent = item;
          input.addEventListener('change', () => {
            if (!input.checked) return;
            rec.index = i;
            paintRadios(rec);
            fire(rec.handler);
          });
          input.addEventListener('focus', () => label.classList.add('focused'));
          input.addEventListener('blur', () => label.classList.remove('focused'));
          rec.inputs.push(input);
        });
        rec.focus = null; // the checked item takes it
        paintRadios(rec);
        break;
      }
      case 'memo':
        node = document.createElement('textarea');
        node.className = 'memo';
        node.value = text;
        node.setSelectionRange(0, 0); // the caret at the start, as a new memo has it
        node.spellcheck = false;
        node.setAttribute('aria-label', name);
        node.addEventListener('keydown', (e) => {
          if (e.key === 'Enter' || e.key === 'Escape') e.stopPropagation();
        });
        rec.focus = node;
        break;
      default: {
        // The bevels: a box edge, or a frame of two edges a pixel apart.
        node = document.createElement('div');
        node.className = 'bevel ' + kind;
        if (kind.startsWith('bevel-frame')) {
          newNode('div', 'edge second', node);
          newNode('div', 'edge first', node);
        }
        node.setAttribute('aria-hidden', 'true');
      }
    }
    node.dataset.name = name;
    node.classList.add('control', graphic ? 'graphic' : 'windowed');
    node.style.left = left + 'px';
    node.style.top = top + 'px';
    node.style.width = width + 'px';
    node.style.height = height + 'px';
    applyFont(node, rec.font);
    rec.node = node;
    parent.node.append(node);
    elements.set(element, rec);
  };

  function paintRadios(rec) {
    rec.inputs.forEach((input, i) => {
      input.checked = i === rec.index;
      input.style.backgroundImage = 'url(' + radioPicture(i === rec.index, rec.disabled) + ')';
    });
  }

  SDV.remove = function (element) {
    const rec = elements.get(element);
    if (!rec) return;
    rec.node.remove();
    elements.delete(element);
  };

  // A hidden or disabled control gives up the focus to its window.
  function releaseFocus(rec) {
    const focused = document.activeElement;
    if (focused && rec.node.contains(focused)) rec.form.win.focus({ preventScroll: true });
  }

  SDV.setVisible = function (element, visible) {
    const rec = elements.get(element);
    if (!visible) releaseFocus(rec);
    rec.node.hidden = !visible;
    if (rec.form) markDefault(rec.form);
  };

  SDV.visible = (element) => !elements.get(element).node.hidden;

  SDV.setEnabled = function (element, enabled) {
    const rec = elements.get(element);
    if (!enabled) releaseFocus(rec);
    rec.disabled = !enabled;
    rec.node.classList.toggle('disabled', !enabled);
    if (rec.kind === 'button' || rec.kind === 'bitbtn' || rec.kind === 'memo') rec.node.disabled = !enabled;
    if (rec.kind === 'radiogroup') {
      rec.node.disabled = !enabled;
      paintRadios(rec);
    }
  };

  SDV.enabled = (element) => !elements.get(element).disabled;

  SDV.setFont = function (element, face, height, bold, italic, color) {
    const rec = elements.get(element);
    const parentFont = rec.parent ? rec.parent.font : rec.font || {};
    rec.font = { face: face || parentFont.face, height: height || parentFont.height, bold, italic, color };
    applyFont(rec.kind === 'form' ? rec.node : rec.node, rec.font);
    if (rec.kind === 'radiogroup') {
      // The items draw the dot and their text in the window text colour; the caption in the font's.
      for (const label of rec.node.querySelectorAll('.radio')) label.style.color = cssColor(color);
    }
  };

  // The order is kept here (Tab is handled by the form); the elements' tab index says it too.
  SDV.setTabOrder = function (element, order) {
    const rec = elements.get(element);
    rec.tab = order;
    const targets = rec.kind === 'radiogroup' ? rec.inputs : rec.focus ? [rec.focus] : [];
    for (const t of targets) t.tabIndex = order + 1;
    rec.node.dataset.tab = String(order);
  };

  SDV.setCaption = function (element, text) {
    const rec = elements.get(element);
    if (rec.kind === 'label') {
      rec.node.textContent = text;
    } else {
      rec.letter = setMnemonicText(rec.text, text);
      if (text === '') rec.node.removeAttribute('aria-label');
      else rec.node.setAttribute('aria-label', plain(text));
    }
  };

  SDV.onClick = function (element, handler) {
    const rec = elements.get(element);
    const first = rec.handler === undefined;
    rec.handler = handler;
    if (!first || rec.kind === 'radiogroup') return;
    rec.node.addEventListener('click', () => {
      if (rec.disabled) return;
      if (rec.kind !== 'image') rec.node.focus({ preventScroll: true });
      fire(rec.handler);
    });
  };

  SDV.setPicture = function (element, rgba, width, height) {
    const rec = elements.get(element);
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

  SDV.setOption = function (element, option, value) {
    const rec = elements.get(element);
    const node = rec.node;
    switch (option) {
      case 'centered':
        rec.centered = !!value;
        node.classList.toggle('centered', !!value);
        placePicture(rec);
        break;
      case 'autoSize':
        node.classList.toggle('auto-size', !!value);
        if (value) {
          node.style.width = 'auto';
          node.style.height = 'auto';
        }
        break;
      case 'color':
        node.style.background = cssColor(value);
        break;
      case 'fill':
        node.classList.add('fill');
        node.style.left = '0px';
        node.style.top = '0px';
        node.style.width = '100%';
        node.style.height = '100%';
        break;
      case 'readOnly':
        node.readOnly = !!value;
        break;
      case 'scrollBar':
        node.classList.toggle('scroll', !!value);
        break;
    }
  };

  SDV.setLabel = function (element, text) {
    elements.get(element).node.setAttribute('aria-label', text);
  };

  SDV.itemIndex = (element) => elements.get(element).index;

  SDV.setItemIndex = function (element, index) {
    const rec = elements.get(element);
    rec.index = index >= 0 && index < rec.inputs.length ? index : -1;
    paintRadios(rec);
  };

  SDV.text = function (element) {
    return elements.get(element).node.value;
  };

  // --- The menu -----------------------------------------------------------------------

  const KEYS = { 1: 'F1', 2: 'F2', 3: 'F3', 10: 'F10' };
  const shortcuts = new Map(); // 'F1' -> item record
  let openMenu = null; // the submenu shown

  SDV.menu = function (element, formElement) {
    const form = elements.get(formElement);
    const bar = newNode('div', 'menubar', form.menuHolder);
    bar.setAttribute('role', 'menubar');
    bar.dataset.name = 'MainMenu1';
    const menu = { kind: 'menu', element, form, node: bar, submenus: [] };
    form.menu = menu;
    elements.set(element, menu);
  };

  SDV.menuItem = function (element, parentElement, name, caption, key, checked, handler) {
    const parent = elements.get(parentElement);
    if (parent.kind === 'menu') {
      // A submenu: its title on the bar and its list below.
      const title = newNode('div', 'menu-title', parent.node);
      title.setAttribute('role', 'menuitem');
      title.setAttribute('aria-haspopup', 'true');
      title.setAttribute('aria-expanded', 'false');
      title.dataset.name = name;
      title.setAttribute('aria-label', plain(caption));
      const letter = setMnemonicText(newNode('span', '', title), caption);
      const list = newNode('div', 'menu-list', parent.form.win);
      list.setAttribute('role', 'menu');
      list.hidden = true;
      list.dataset.name = name;
      const sub = { kind: 'submenu', element, name, node: title, list, letter, items: [], menu: parent };
      title.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        if (modal > 0 || busy) return;
        if (openMenu === sub) closeMenu();
        else showMenu(sub, false);
      });
      title.addEventListener('pointerenter', () => {
        if (openMenu && openMenu !== sub) showMenu(sub, false);
      });
      parent.submenus.push(sub);
      elements.set(element, sub);
      return;
    }
    const sub = parent;
    if (key === -2) {
      const line = newNode('div', 'menu-separator', sub.list);
      line.setAttribute('role', 'separator');
      line.dataset.name = name;
      return;
    }
    const row = newNode('div', 'menu-item', sub.list);
    row.setAttribute('role', 'menuitemcheckbox');
    row.setAttribute('aria-checked', String(!!checked));
    row.setAttribute('aria-label', plain(caption));
    row.dataset.name = name;
    row.tabIndex = -1;
    newNode('span', 'menu-check', row);
    const text = newNode('span', 'menu-text', row);
    const letter = setMnemonicText(text, caption);
    const shortcut = newNode('span', 'menu-shortcut', row);
    if (KEYS[key]) {
      shortcut.dataset.shortcut = KEYS[key];
      row.setAttribute('aria-keyshortcuts', KEYS[key]);
    }
    const item = { kind: 'item', element, name, node: row, letter, handler, sub };
    sub.items.push(item);
    if (KEYS[key]) shortcuts.set(KEYS[key], item);
    row.classList.toggle('checked', !!checked);
    row.addEventListener('pointerenter', () => highlight(item));
    row.addEventListener('click', () => choose(item));
    elements.set(element, item);
  };

  SDV.menuChecked = function (element, checked) {
    const item = elements.get(element);
    item.node.classList.toggle('checked', !!checked);
    item.node.setAttribute('aria-checked', String(!!checked));
  };

  function showMenu(sub, byKeyboard) {
    closeMenu();
    openMenu = sub;
    sub.node.classList.add('open');
    sub.node.setAttribute('aria-expanded', 'true');
    const win = sub.menu.form.win;
    const at = sub.node.getBoundingClientRect();
    const origin = win.getBoundingClientRect();
    sub.list.style.left = Math.round(at.left - origin.left) + 'px';
    sub.list.style.top = Math.round(at.bottom - origin.top) + 'px';
    sub.list.hidden = false;
    sub.previousFocus = document.activeElement;
    highlight(byKeyboard ? sub.items[0] : null);
    sub.list.focus && win.focus({ preventScroll: true });
  }

  function closeMenu() {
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

  // The game's keys: the shortcuts in every window, Alt+letter on the main window's
  // menu bar, and the open menu's own keys. The browser's uses of them are prevented.
  document.addEventListener(
    'keydown',
    (e) => {
      if (!running || modal > 0) return;
      // The keys are the game's while it has the focus, not while the page's own
      // controls under it have.
      const focused = document.activeElement;
      if (focused && focused.closest && focused.closest('#outside, #status')) return;
      // A shortcut is its key alone, and not while a menu of the bar is open.
      if (shortcuts.has(e.key)) {
        e.preventDefault();
        if (!openMenu && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey) fire(shortcuts.get(e.key).handler);
        return;
      }
      if (openMenu) {
        e.preventDefault();
        e.stopPropagation();
        menuKey(e);
        return;
      }
      if (e.altKey && !e.ctrlKey && activeForm && activeForm.menu) {
        const sub = activeForm.menu.submenus.find((s) => isLetter(e, s.letter));
        if (sub) {
          e.preventDefault();
          e.stopPropagation();
          showMenu(sub, true);
        }
      }
      if (e.key === 'Alt') e.preventDefault();
    },
    true
  );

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
    const item = items.find((i) => isLetter(e, i.letter));
    if (item) choose(item);
    else if (e.altKey) {
      const other = submenus.find((s) => isLetter(e, s.letter));
      if (other) showMenu(other, true);
    }
  }

  // --- The boxes --------------------------------------------------------------------

  // A modal box: kind "confirm" (Yes 6, No 7, closed 2) or "stop" (OK 1).
  SDV.messageBox = function (kind, caption, text) {
    return new Promise((resolve) => {
      ++modal;
      closeMenu();
      const previousFocus = document.activeElement;
      const previousForm = activeForm;
      const overlay = newNode('div', 'modal-overlay', document.body);
      const win = newNode('div', 'window box', overlay);
      win.dataset.form = kind === 'confirm' ? 'Confirm' : 'ErrorBox';
      win.setAttribute('role', 'dialog');
      win.setAttribute('aria-modal', 'true');
      win.setAttribute('aria-label', caption);
      win.tabIndex = -1;
      const answers =
        kind === 'confirm'
          ? [
              ['&Yes', 6, 'Yes'],
              ['&No', 7, 'No'],
            ]
          : [['OK', 1, 'OK']];
      const closed = kind === 'confirm' ? 2 : 1;
      const escape = kind === 'confirm' ? 7 : 1;
      const finish = (answer) => {
        overlay.remove();
        --modal;
        if (previousForm && !previousForm.win.hidden) activate(previousForm);
        if (previousFocus && previousFocus.focus && previousFocus.offsetParent !== null)
          previousFocus.focus({ preventScroll: true });
        resolve(answer);
      };
      captionBar(win, caption, [['close', 'Закрыть', () => finish(closed)]]);
      const body = newNode('div', 'box-body', win);
      const icon = boxIcon(kind === 'confirm' ? 'question' : 'stop');
      icon.dataset.icon = kind === 'confirm' ? 'question' : 'stop';
      icon.setAttribute('role', 'img');
      icon.setAttribute('aria-label', kind === 'confirm' ? 'Вопрос' : 'Ошибка');
      body.append(icon);
      const message = newNode('div', 'box-text', body);
      message.textContent = text.replace(/\r\n/g, '\n');
      message.dataset.name = 'Text';
      const row = newNode('div', 'box-buttons', win);
      const buttons = answers.map(([label, value, name]) => {
        const b = newNode('button', 'push', row);
        b.type = 'button';
        b.dataset.name = name;
        b.setAttribute('aria-label', plain(label));
        const span = newNode('span', 'push-text', b);
        b.letter = setMnemonicText(span, label);
        b.addEventListener('click', () => finish(value));
        b.addEventListener('focus', () => {
          for (const o of row.children) o.classList.toggle('default', o === b);
        });
        return b;
      });
      win.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          finish(escape);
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
        } else if (shortcuts.has(e.key) || e.key === 'Alt') {
          e.preventDefault();
        }
      });
      overlay.addEventListener('keydown', (e) => e.stopPropagation());
      win.style.zIndex = String(++topZ + 1000);
      centre(win);
      buttons[0].classList.add('default');
      buttons[0].focus({ preventScroll: true });
      if (activeForm) activeForm.win.classList.add('inactive');
    });
  };

  // --- Timers -----------------------------------------------------------------------

  const timers = new Map();
  SDV.timer = function (element, interval, handler, enabled) {
    let t = timers.get(element);
    if (!enabled) {
      if (t) clearInterval(t.id);
      timers.delete(element);
      return;
    }
    if (t && t.interval === interval) {
      t.handler = handler;
      return;
    }
    if (t) clearInterval(t.id);
    t = { interval, handler };
    // Ticks that come while a handler runs or a box is up are dropped.
    t.id = setInterval(() => fire(t.handler), interval);
    timers.set(element, t);
  };

  // --- Sound ---------------------------------------------------------------------------

  // The audio context starts at the first gesture; a page without audio output has none
  // and plays silently, keeping time as if it played.
  let audio = null;
  let audioFailed = false;
  function audioContext() {
    if (audio || audioFailed) return audio;
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) throw new Error('no Web Audio');
      audio = new Context();
    } catch (e) {
      audioFailed = true;
    }
    return audio;
  }
  function wake() {
    const context = audioContext();
    if (context && context.state === 'suspended') context.resume().catch(() => {});
  }
  document.addEventListener('pointerdown', wake, true);
  document.addEventListener('keydown', wake, true);

  const sounds = new Map();
  SDV.soundOpen = function (element, name, samples, frames, channels, rate) {
    const planar = [];
    for (let c = 0; c < channels; ++c) {
      const channel = new Float32Array(frames);
      for (let i = 0; i < frames; ++i) channel[i] = samples[i * channels + c];
      planar.push(channel);
    }
    sounds.set(element, { name, frames, channels, rate, planar, buffer: null, source: null, endsAt: 0 });
    window.sdvAudioLog.push({ event: 'open', name, frames, channels, rate, audible: !!audio });
  };

  SDV.soundPlay = function (element) {
    const s = sounds.get(element);
    if (!s || SDV.soundPlaying(element)) return;
    const context = audioContext();
    if (context) {
      try {
        if (!s.buffer) {
          s.buffer = context.createBuffer(s.channels, Math.max(1, s.frames), s.rate);
          s.planar.forEach((channel, c) => s.buffer.copyToChannel(channel, c));
        }
        const source = context.createBufferSource();
        source.buffer = s.buffer;
        source.connect(context.destination);
        // Playing until the graph has played it to the end.
        source.onended = () => {
          if (s.source === source) s.source = null;
        };
        source.start();
        s.source = source;
      } catch (e) {
        s.source = null; // silently, as without an output
      }
    }
    s.endsAt = performance.now() + (s.frames / s.rate) * 1000;
    window.sdvAudioLog.push({
      event: 'play', name: s.name, frames: s.frames, channels: s.channels, rate: s.rate,
      audible: !!(context && s.source),
    });
  };

  SDV.soundPlaying = function (element) {
    const s = sounds.get(element);
    if (!s) return false;
    if (s.source) return true;
    return !audio && performance.now() < s.endsAt;
  };

  SDV.soundClose = function (element) {
    const s = sounds.get(element);
    if (!s) return;
    if (s.source) {
      try {
        s.source.stop();
      } catch (e) {}
    }
    sounds.delete(element);
    window.sdvAudioLog.push({ event: 'close', name: s.name, frames: s.frames, channels: s.channels, rate: s.rate });
  };

  // --- The application --------------------------------------------------------------------

  SDV.setTitle = function (text) {
    title = text;
    document.title = text;
  };

  SDV.setIcon = function (rgba, width, height) {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    const url = canvas.toDataURL();
    if (width === 16 || !smallIcon) {
      smallIcon = url;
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
    running = true;
    document.body.dataset.state = 'running';
  };

  function showNotice(text, action, onAction) {
    status.textContent = '';
    status.hidden = false;
    newNode('span', 'notice-text', status).textContent = text + ' ';
    if (action) {
      const b = newNode('button', 'notice-button', status);
      b.type = 'button';
      b.textContent = action;
      b.addEventListener('click', onAction);
    }
  }

  SDV.failed = function () {
    running = false;
    document.body.dataset.state = 'failed';
    document.body.dataset.startupFailed = '';
    showNotice('Игра не запустилась.', 'Попробовать снова', () => location.reload());
  };

  // --- The player's own picture set ---------------------------------------------------------

  // The set's files live in the page's file system, where the game reads them by name,
  // and in this browser's IndexedDB, from where they are put back at each start.
  const SET_NAMES = [];
  for (let k = 1; k <= 15; ++k) SET_NAMES.push('custom' + k + '.bmp');
  SET_NAMES.push('customall.bmp');
  const DECODE_LIMIT = 1 << 30; // bytes a decoded picture may take
  const WORKING_SIDE = 4096; // the square is handed over at most this large

  function database() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) return reject(new Error('no IndexedDB'));
      const request = indexedDB.open('sdvigayki', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function storedFiles() {
    const db = await database();
    return new Promise((resolve, reject) => {
      const files = {};
      const store = db.transaction('files').objectStore('files');
      const request = store.openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return resolve(files);
        files[cursor.key] = cursor.value;
        cursor.continue();
      };
      request.onerror = () => reject(request.error);
    });
  }

  async function storeFiles(files) {
    const db = await database();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction('files', 'readwrite');
      const store = transaction.objectStore('files');
      for (const [name, bytes] of Object.entries(files)) store.put(bytes, name);
      transaction.oncomplete = () => resolve();
      transaction.onerror = () => reject(transaction.error);
    });
  }

  // The picture's size from its header, where the format is one of the usual; null otherwise.
  function headerSize(bytes) {
    const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length >= 24 && v.getUint32(0) === 0x89504e47) return { format: 'png', width: v.getUint32(16), height: v.getUint32(20) };
    if (bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8) {
      for (let at = 2; at + 9 < bytes.length; ) {
        if (bytes[at] !== 0xff) return { format: 'jpeg', width: 0, height: 0 };
        const marker = bytes[at + 1];
        if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
          return { format: 'jpeg', width: v.getUint16(at + 7), height: v.getUint16(at + 5) };
        at += 2 + v.getUint16(at + 2);
      }
      return { format: 'jpeg', width: 0, height: 0 };
    }
    if (bytes.length >= 10 && bytes[0] === 0x47 && bytes[1] === 0x49 && bytes[2] === 0x46)
      return { format: 'gif', width: v.getUint16(6, true), height: v.getUint16(8, true) };
    if (bytes.length >= 26 && bytes[0] === 0x42 && bytes[1] === 0x4d)
      return { format: 'bmp', width: Math.abs(v.getInt32(18, true)), height: Math.abs(v.getInt32(22, true)) };
    return null;
  }

  // Whether a PNG or JPEG ends where its data says it does.
  function cutShort(format, bytes) {
    if (format === 'png') {
      const tail = String.fromCharCode(...bytes.subarray(Math.max(0, bytes.length - 8), bytes.length - 4));
      return tail !== 'IEND';
    }
    if (format === 'jpeg') {
      // Its end-of-image marker; what follows it is not the picture's.
      for (let at = bytes.length - 2; at >= 2; --at) if (bytes[at] === 0xff && bytes[at + 1] === 0xd9) return false;
      return true;
    }
    return false;
  }

  // Makes the set from the chosen file; returns "" or the refusal.
  async function makeCustomSet(file) {
    const name = file.name;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const header = headerSize(bytes);
    const notAPicture = '«' + name + '» — не рисунок в формате, который читает браузер (JPEG, PNG, GIF, BMP, WebP …)';
    if (header && header.width && header.height) {
      const size = header.width + ' × ' + header.height;
      if (header.width * header.height * 4 > DECODE_LIMIT)
        return 'рисунок «' + name + '» размером ' + size + ' пикселей слишком велик: на его чтение нужно ' +
          Math.ceil((header.width * header.height * 4) / 1048576) + ' МиБ памяти, а эта команда берёт не больше ' +
          (DECODE_LIMIT >> 20) + ' МиБ';
    }
    if (header && cutShort(header.format, bytes)) return 'рисунок «' + name + '» обрезан: файл кончается раньше рисунка';
    let picture;
    try {
      picture = await createImageBitmap(new Blob([bytes]), { imageOrientation: 'from-image' });
    } catch (e) {
      if (!header) return notAPicture;
      return 'рисунок «' + name + '» повреждён: его данные не читаются (' + (e && e.message ? e.message : e) + ')';
    }
    if (picture.width < 16 || picture.height < 16)
      return 'рисунок «' + name + '» размером ' + picture.width + ' × ' + picture.height + ' пикселей; нужно не меньше 16 × 16';
    // The centred square, at most WORKING_SIDE across, handed over a band of rows at a time.
    const side = Math.min(picture.width, picture.height);
    const working = Math.min(side, WORKING_SIDE);
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = working;
    const g = canvas.getContext('2d');
    g.imageSmoothingQuality = 'high';
    g.drawImage(picture, (picture.width - side) / 2, (picture.height - side) / 2, side, side, 0, 0, working, working);
    picture.close();
    const band = Math.max(1, Math.floor((1 << 20) / (4 * working)));
    const at = Module._malloc(4 * working * band);
    let result;
    try {
      Module._sdv_custom_begin(working);
      for (let y = 0; y < working; y += band) {
        const rows = Math.min(band, working - y);
        Module.HEAPU8.set(g.getImageData(0, y, working, rows).data, at);
        Module._sdv_custom_rows(at, y, rows);
      }
      result = Module._sdv_custom_finish();
    } finally {
      Module._free(at);
    }
    if (result !== 0) return 'не удаётся записать набор; ничего не записано';
    const files = {};
    for (const n of SET_NAMES) files[n] = Module.FS.readFile('/' + n);
    try {
      await storeFiles(files);
    } catch (e) {
      return 'набор сделан, но браузер не сохранил его: ' + (e && e.message ? e.message : e);
    }
    return '';
  }

  const customButton = document.getElementById('custom-set');
  const customFile = document.getElementById('custom-file');
  const customStatus = document.getElementById('custom-status');
  customButton.addEventListener('click', () => {
    if (modal > 0) return;
    customFile.value = '';
    customFile.click();
  });
  customFile.addEventListener('change', async () => {
    const file = customFile.files && customFile.files[0];
    if (!file) return;
    customStatus.textContent = '';
    delete customStatus.dataset.refused;
    customButton.disabled = true;
    try {
      const refusal = await makeCustomSet(file);
      if (refusal) {
        customStatus.dataset.refused = '';
        customStatus.textContent = refusal.charAt(0).toUpperCase() + refusal.slice(1) + '.';
      } else {
        customStatus.textContent = 'Свой рисунок готов: выберите «Пользователя».';
      }
    } finally {
      customButton.disabled = false;
    }
  });

  // --- The program's module ------------------------------------------------------------

  window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: () => SDV.failed(),
    // The stored set goes into the file system before the game starts.
    preRun: [
      () => {
        // A browser whose storage does not answer soon starts the game without the set.
        Module.addRunDependency('custom-set');
        let waiting = true;
        const done = () => {
          if (!waiting) return;
          waiting = false;
          Module.removeRunDependency('custom-set');
        };
        const patience = setTimeout(done, 3000);
        storedFiles()
          .then((files) => {
            if (!waiting) return;
            for (const [name, bytes] of Object.entries(files))
              if (SET_NAMES.includes(name)) Module.FS.writeFile('/' + name, bytes);
          })
          .catch(() => {})
          .finally(() => {
            clearTimeout(patience);
            done();
          });
      },
      // For the tests: a function set on window before this script runs may change the
      // file system the game starts with (remove a data file, put in a damaged one).
      () => {
        if (typeof window.sdvPreRun === 'function') window.sdvPreRun(Module.FS);
      },
    ],
  };
})();
