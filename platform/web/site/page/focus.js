// The focus and the keys a window takes: the tab order, Tab and Shift+Tab, Enter on the
// default button, and the frame that marks the default button.
import { page } from './state.js';

// WebKitGTK names Shift+Tab "Unidentified" (GTK's ISO_Left_Tab): each key the page reads
// by name is given its name from its place on the keyboard before any handler sees it.
const NAMED_BY_CODE = new Set(['Tab', 'Enter', 'Escape']);
window.addEventListener(
  'keydown',
  (e) => {
    if (e.key === 'Unidentified' && NAMED_BY_CODE.has(e.code)) Object.defineProperty(e, 'key', { value: e.code });
  },
  true,
);

// Enter with Ctrl, Alt or Meta presses no push button: Firefox and WebKit would click the
// focused one.
window.addEventListener(
  'keydown',
  (e) => {
    if (e.key !== 'Enter' || !(e.ctrlKey || e.altKey || e.metaKey)) return;
    const t = e.target;
    if (t && t.tagName === 'BUTTON' && t.closest('[data-form]')) e.preventDefault();
  },
  true,
);

// Whether a control takes input: it and every panel it lies on shown and enabled.
export function usable(rec) {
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
  for (const rec of page.elements.values())
    if (rec.form === form && rec.kind !== 'form' && rec.focus !== undefined) stops.push(rec);
  stops.sort((a, b) => (a.tab < 0) - (b.tab < 0) || a.tab - b.tab || a.created - b.created);
  return stops;
}

export function focusFirst(form) {
  for (const rec of tabStops(form)) {
    const target = focusTarget(rec);
    if (target && usable(rec)) {
      target.focus({ preventScroll: true });
      return;
    }
  }
  form.win.focus({ preventScroll: true });
}

export function restoreFocus(form) {
  const last = form.lastFocus;
  if (last && form.win.contains(last) && last.offsetParent !== null && !last.disabled) last.focus({ preventScroll: true });
  else form.win.focus({ preventScroll: true });
}

function moveFocus(form, forward) {
  const stops = tabStops(form).filter((rec) => usable(rec) && focusTarget(rec));
  if (stops.length === 0) return;
  const focused = document.activeElement;
  const at = stops.findIndex((rec) => rec.node.contains(focused));
  let next;
  if (at < 0) next = forward ? 0 : stops.length - 1;
  else next = (at + (forward ? 1 : stops.length - 1)) % stops.length;
  focusTarget(stops[next]).focus({ preventScroll: true });
}

// A key pressed in a window: Tab moves the focus, Enter presses the default button
// unless a push button or the memo has the focus.
export function formKey(form, e) {
  if (page.modal > 0) return;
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

// The default button is framed while no other push button has the focus; a focused
// push button is framed itself.
export function markDefault(form) {
  const focused = document.activeElement;
  const focusedButton =
    focused && focused.classList && focused.classList.contains('push') && form.win.contains(focused) ? focused : null;
  for (const b of form.win.querySelectorAll('.push.default')) if (b !== focusedButton) b.classList.remove('default');
  if (focusedButton) focusedButton.classList.add('default');
  else if (form.defaultButton) form.defaultButton.node.classList.add('default');
}

// A hidden or disabled control gives up the focus to its window.
export function releaseFocus(rec) {
  const focused = document.activeElement;
  if (focused && rec.node.contains(focused)) rec.form.win.focus({ preventScroll: true });
}
