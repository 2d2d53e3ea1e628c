// The game's two big files, fetched by the page itself so that it can show how far they
// came and say which one failed and why: the program (sdvigayki.wasm) and its data
// (sdvigayki.data), handed to the program's script (sdvigayki.js) once both are here.
// boot.js shows what is reported.

const FILES = ['sdvigayki.wasm', 'sdvigayki.data'];

function loading() {
  return window.sdvLoading;
}

class LoadError extends Error {
  constructor(name, reason) {
    super(name + ': ' + reason);
    this.file = name;
    this.reason = reason;
  }
}

// One file, its bytes counted as they come. A body shorter than the length the server
// gave fails the read in every engine: a file cut off is a network error.
async function fetchCounted(name, sizes, report) {
  let response;
  try {
    response = await fetch(name, { credentials: 'same-origin' });
  } catch (e) {
    throw new LoadError(name, 'сеть не ответила');
  }
  if (!response.ok) throw new LoadError(name, 'сервер ответил ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
  const length = Number(response.headers.get('Content-Length')) || 0;
  sizes.set(name, { loaded: 0, total: length });
  report();
  if (!response.body || !response.body.getReader) {
    const whole = new Uint8Array(await response.arrayBuffer());
    sizes.set(name, { loaded: whole.length, total: Math.max(length, whole.length) });
    report();
    return whole;
  }
  const reader = response.body.getReader();
  const parts = [];
  let got = 0;
  for (;;) {
    let step;
    try {
      step = await reader.read();
    } catch (e) {
      throw new LoadError(name, 'загрузка оборвалась на ' + got + ' байтах из ' + (length || '?'));
    }
    if (step.done) break;
    parts.push(step.value);
    got += step.value.length;
    sizes.set(name, { loaded: got, total: Math.max(length, got) });
    report();
  }
  if (length && got < length) throw new LoadError(name, 'загрузка оборвалась на ' + got + ' байтах из ' + length);
  const bytes = new Uint8Array(got);
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return bytes;
}

function addScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.addEventListener('load', resolve);
    s.addEventListener('error', () => reject(new LoadError(src, 'сервер не отдал его')));
    document.body.appendChild(s);
  });
}

// Fetches the files, then starts the program on them; a failure is said in the page.
export async function loadGame(Module) {
  const l = loading();
  if (!l || l.failed()) return;
  const sizes = new Map();
  const report = () => {
    let loaded = 0;
    let total = 0;
    for (const s of sizes.values()) {
      loaded += s.loaded;
      total += s.total;
    }
    l.progress(loaded, sizes.size === FILES.length ? total : 0);
  };
  try {
    const [wasm, data] = await Promise.all(FILES.map((name) => fetchCounted(name, sizes, report)));
    Module.wasmBinary = wasm;
    // The data package's loader takes the bytes fetched here instead of fetching them.
    Module.getPreloadedPackage = (name) => (name.endsWith('sdvigayki.data') ? data.buffer : null);
    await addScript('sdvigayki.js');
    l.loaded();
  } catch (e) {
    if (e instanceof LoadError) l.fileFailed(e.file, e.reason);
    else l.notice('Игра не загрузилась: ' + String((e && e.message) || e) + '.', true);
  }
}
