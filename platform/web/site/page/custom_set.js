// The player's own picture set, made from a photo the player chooses. The browser decodes
// it; the program (platform/web/custom_set.cpp) makes the set from its centred square.
// The set's files live in the page's file system, where the game reads them by name,
// and in this browser's store, from where they are put back at each start.
import { hold, idle, page, ready, release, whenChanged } from './state.js';
import { storeFiles } from './storage.js';

export const SET_NAMES = [];
for (let k = 1; k <= 15; ++k) SET_NAMES.push('custom' + k + '.bmp');
SET_NAMES.push('customall.bmp');
const DECODE_LIMIT = 1 << 30; // bytes a decoded picture may take (the set maker's limit, which it checks)
const WORKING_SIDE = 4096; // the square is handed over at most this large

function jpegSize(bytes, v) {
  for (let at = 2; at + 9 < bytes.length; ) {
    if (bytes[at] !== 0xff) break;
    const marker = bytes[at + 1];
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
      return { format: 'jpeg', width: v.getUint16(at + 7), height: v.getUint16(at + 5) };
    at += 2 + v.getUint16(at + 2);
  }
  return { format: 'jpeg', width: 0, height: 0 };
}

// The picture's size from its header, where the format is one of the usual; null otherwise.
function headerSize(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length >= 24 && v.getUint32(0) === 0x89504e47) return { format: 'png', width: v.getUint32(16), height: v.getUint32(20) };
  if (bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8) return jpegSize(bytes, v);
  if (bytes.length >= 10 && bytes[0] === 0x47 && bytes[1] === 0x49 && bytes[2] === 0x46)
    return { format: 'gif', width: v.getUint16(6, true), height: v.getUint16(8, true) };
  if (bytes.length >= 26 && bytes[0] === 0x42 && bytes[1] === 0x4d)
    return { format: 'bmp', width: Math.abs(v.getInt32(18, true)), height: Math.abs(v.getInt32(22, true)) };
  return null;
}

// Whether a PNG or JPEG ends before its data says it does.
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

// The set maker's reasons for refusing a picture, word for word as the desktop's
// (setmaker/picture.cpp); what the browser reads stands for what the command reads.
const refusals = {
  tooLarge: (name, width, height) =>
    'рисунок «' + name + '» размером ' + width + ' × ' + height + ' пикселей слишком велик: на его чтение нужно ' +
    Math.ceil((width * height * 4) / 1048576) + ' МиБ памяти, а эта команда берёт не больше ' +
    (DECODE_LIMIT >> 20) + ' МиБ',
  incomplete: (name) => 'рисунок «' + name + '» обрезан: файл кончается раньше рисунка',
  damaged: (name, reason) => 'рисунок «' + name + '» повреждён: его данные не читаются (' + reason + ')',
  notAPicture: (name) => '«' + name + '» — не рисунок в формате, который читает браузер (JPEG, PNG, GIF, BMP, WebP …)',
  tooSmall: (name, width, height) =>
    'рисунок «' + name + '» размером ' + width + ' × ' + height + ' пикселей; нужно не меньше 16 × 16',
};

// Why the header alone refuses the picture, or "".
function headerRefusal(name, header, bytes) {
  if (!header) return '';
  if (header.width && header.height && header.width * header.height * 4 > DECODE_LIMIT)
    return refusals.tooLarge(name, header.width, header.height);
  if (cutShort(header.format, bytes)) return refusals.incomplete(name);
  return '';
}

// The decoded picture, or {refusal}.
async function decode(name, bytes, header) {
  try {
    return { picture: await createImageBitmap(new Blob([bytes]), { imageOrientation: 'from-image' }) };
  } catch (e) {
    if (!header) return { refusal: refusals.notAPicture(name) };
    return { refusal: refusals.damaged(name, e && e.message ? e.message : e) };
  }
}

// The picture's centred square, at most WORKING_SIDE across, on a canvas.
function centredSquare(picture) {
  const side = Math.min(picture.width, picture.height);
  const working = Math.min(side, WORKING_SIDE);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = working;
  const g = canvas.getContext('2d');
  g.imageSmoothingQuality = 'high';
  g.drawImage(picture, (picture.width - side) / 2, (picture.height - side) / 2, side, side, 0, 0, working, working);
  return g;
}

// A set being made: how far it is, shown on a bar beside the button once it has taken
// longer than PATIENCE, and its Cancel. report(fraction) moves the bar.
const PATIENCE = 500; // milliseconds
const CANCELLED = 'отменено; набор прежний';

class Work {
  constructor(progress, cancel) {
    this.cancelled = false;
    this.progress = progress;
    this.cancelButton = cancel;
    this.stopped = new Promise((resolve) => {
      this.stop = resolve;
    });
    this.onCancel = () => {
      this.cancelled = true;
      this.stop();
      // A box still up gets its keys back.
      const box = [...document.querySelectorAll('.modal-overlay .push.default')].at(-1);
      if (box) box.focus({ preventScroll: true });
    };
    cancel.addEventListener('click', this.onCancel);
    this.timer = setTimeout(() => {
      progress.hidden = false;
      cancel.hidden = false;
    }, PATIENCE);
  }

  report(fraction) {
    this.progress.value = fraction;
  }

  end() {
    clearTimeout(this.timer);
    this.cancelButton.removeEventListener('click', this.onCancel);
    this.progress.hidden = true;
    this.cancelButton.hidden = true;
    this.progress.value = 0;
    this.stop();
  }
}

// A task's turn for the page: the bar is drawn, Cancel is taken. A message, not a timer,
// which a stopped clock would hold.
function nextTurn() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
}

// The file's bytes, read a part at a time; null when cancelled.
async function readBytes(file, work) {
  const bytes = new Uint8Array(file.size);
  const reader = file.stream().getReader();
  for (let at = 0; ; ) {
    const { done, value } = await reader.read();
    if (work.cancelled) {
      reader.cancel().catch(() => {});
      return null;
    }
    if (done) return at === bytes.length ? bytes : bytes.subarray(0, at);
    bytes.set(value.subarray(0, bytes.length - at), at);
    at += value.length;
    work.report(0.2 * Math.min(1, at / Math.max(1, bytes.length)));
  }
}

// Waits until the program has started.
async function started(work) {
  while (!ready() && !work.cancelled) await Promise.race([whenChanged(), work.stopped]);
  return !work.cancelled;
}

// Waits until the program takes input: no box up, no handler running. Says so while a
// box holds it. Returns false when cancelled meanwhile.
async function gate(work, status) {
  while (!idle() && !work.cancelled) {
    if (page.modal > 0) status.textContent = 'Свой рисунок будет сделан, когда вы ответите на вопрос игры.';
    await Promise.race([whenChanged(), work.stopped]);
  }
  status.textContent = '';
  return !work.cancelled;
}

// Hands the square to the program a band of rows at a time, the page taking its turn
// between two; the program then writes the set, all of it or nothing. Returns the
// program's result (0 when the set is written) or null when cancelled.
async function handOver(g, work) {
  const working = g.canvas.width;
  const band = Math.max(1, Math.floor((1 << 20) / (4 * working)));
  const at = Module._malloc(4 * working * band);
  try {
    Module._sdv_custom_begin(working);
    for (let y = 0; y < working; y += band) {
      const rows = Math.min(band, working - y);
      Module.HEAPU8.set(g.getImageData(0, y, working, rows).data, at);
      Module._sdv_custom_rows(at, y, rows);
      work.report(0.4 + (0.55 * (y + rows)) / working);
      await nextTurn();
      if (work.cancelled) {
        Module._sdv_custom_cancel();
        return null;
      }
    }
    return Module._sdv_custom_finish();
  } finally {
    Module._free(at);
  }
}

// The set's files as the program wrote them, into this browser's store.
async function keep() {
  const files = {};
  for (const n of SET_NAMES) files[n] = Module.FS.readFile('/' + n);
  try {
    await storeFiles(files);
  } catch (e) {
    return 'набор сделан, но браузер не сохранил его: ' + (e && e.message ? e.message : e);
  }
  return '';
}

// The decoded picture's set, made in the program once it takes input; "" or the refusal.
async function writeSet(picture, work, status) {
  const square = centredSquare(picture);
  picture.close();
  work.report(0.4);
  if (!(await gate(work, status))) return CANCELLED;
  hold();
  let result;
  try {
    result = await handOver(square, work);
  } finally {
    release();
  }
  if (result === null) return CANCELLED;
  if (result !== 0) return Module.ccall('sdv_custom_text', 'string', [], []);
  return keep();
}

// Makes the set from the chosen file; returns "" or the refusal.
export async function makeCustomSet(file, work, status) {
  const name = file.name;
  if (!(await started(work))) return CANCELLED;
  const bytes = await readBytes(file, work);
  if (!bytes) return CANCELLED;
  const header = headerSize(bytes);
  const early = headerRefusal(name, header, bytes);
  if (early) return early;
  const { picture, refusal } = await decode(name, bytes, header);
  if (refusal) return refusal;
  if (work.cancelled) {
    picture.close();
    return CANCELLED;
  }
  if (picture.width < 16 || picture.height < 16)
    return refusals.tooSmall(name, picture.width, picture.height);
  return writeSet(picture, work, status);
}

const customButton = document.getElementById('custom-set');
const customFile = document.getElementById('custom-file');
const customStatus = document.getElementById('custom-status');
const customProgress = document.getElementById('custom-progress');
const customCancel = document.getElementById('custom-cancel');

// Whether a report of the game's is that of a piece of the player's set it cannot open,
// as when "Пользователя" is chosen before any set was made.
export function missingOwnPiece(text) {
  return /\bcustom(\d+|all)\.bmp\b/i.test(text);
}

// Points at the button that makes the set: marked, and the line beside it says so.
export function pointAtCustomSet() {
  customButton.dataset.attention = '';
  delete customStatus.dataset.refused;
  customStatus.textContent = 'Своего рисунка ещё нет: его делает кнопка «Свой рисунок…».';
}

customButton.addEventListener('click', () => {
  delete customButton.dataset.attention;
  if (page.modal > 0) return;
  customFile.value = '';
  customFile.click();
});

function say(refusal) {
  if (refusal) {
    customStatus.dataset.refused = '';
    customStatus.textContent = refusal.charAt(0).toUpperCase() + refusal.slice(1) + '.';
  } else {
    customStatus.textContent = 'Свой рисунок готов: выберите «Пользователя».';
  }
}

customFile.addEventListener('change', async () => {
  const file = customFile.files && customFile.files[0];
  if (!file) return;
  customStatus.textContent = '';
  delete customStatus.dataset.refused;
  customButton.disabled = true;
  const work = new Work(customProgress, customCancel);
  try {
    say(await makeCustomSet(file, work, customStatus));
  } finally {
    work.end();
    customButton.disabled = false;
  }
});
