// The player's own picture set, made from a photo the player chooses. The browser decodes
// it; the program (platform/web/custom_set.cpp) makes the set from its centred square.
// The set's files live in the page's file system, where the game reads them by name,
// and in this browser's store, from where they are put back at each start.
import { page } from './state.js';
import { storeFiles } from './storage.js';

export const SET_NAMES = [];
for (let k = 1; k <= 15; ++k) SET_NAMES.push('custom' + k + '.bmp');
SET_NAMES.push('customall.bmp');
const DECODE_LIMIT = 1 << 30; // bytes a decoded picture may take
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

// Why the header alone refuses the picture, or "".
function headerRefusal(name, header, bytes) {
  if (!header) return '';
  if (header.width && header.height && header.width * header.height * 4 > DECODE_LIMIT)
    return 'рисунок «' + name + '» размером ' + header.width + ' × ' + header.height + ' пикселей слишком велик: ' +
      'на его чтение нужно ' + Math.ceil((header.width * header.height * 4) / 1048576) +
      ' МиБ памяти, а эта команда берёт не больше ' + (DECODE_LIMIT >> 20) + ' МиБ';
  if (cutShort(header.format, bytes)) return 'рисунок «' + name + '» обрезан: файл кончается раньше рисунка';
  return '';
}

// The decoded picture, or {refusal}.
async function decode(name, bytes, header) {
  try {
    return { picture: await createImageBitmap(new Blob([bytes]), { imageOrientation: 'from-image' }) };
  } catch (e) {
    if (!header) return { refusal: '«' + name + '» — не рисунок в формате, который читает браузер (JPEG, PNG, GIF, BMP, WebP …)' };
    return { refusal: 'рисунок «' + name + '» повреждён: его данные не читаются (' + (e && e.message ? e.message : e) + ')' };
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

// Hands the square to the program a band of rows at a time; the program writes the set.
// Returns the program's result, 0 when every file is written.
function handOver(g) {
  const working = g.canvas.width;
  const band = Math.max(1, Math.floor((1 << 20) / (4 * working)));
  const at = Module._malloc(4 * working * band);
  try {
    Module._sdv_custom_begin(working);
    for (let y = 0; y < working; y += band) {
      const rows = Math.min(band, working - y);
      Module.HEAPU8.set(g.getImageData(0, y, working, rows).data, at);
      Module._sdv_custom_rows(at, y, rows);
    }
    return Module._sdv_custom_finish();
  } finally {
    Module._free(at);
  }
}

// Makes the set from the chosen file; returns "" or the refusal.
export async function makeCustomSet(file) {
  const name = file.name;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const header = headerSize(bytes);
  const early = headerRefusal(name, header, bytes);
  if (early) return early;
  const { picture, refusal } = await decode(name, bytes, header);
  if (refusal) return refusal;
  if (picture.width < 16 || picture.height < 16)
    return 'рисунок «' + name + '» размером ' + picture.width + ' × ' + picture.height + ' пикселей; нужно не меньше 16 × 16';
  const square = centredSquare(picture);
  picture.close();
  if (handOver(square) !== 0) return 'не удаётся записать набор; ничего не записано';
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
  if (page.modal > 0) return;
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
