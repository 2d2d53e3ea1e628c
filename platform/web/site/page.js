// The page's side of the game: the windows, controls, menus, boxes, timers and sounds
// the WebAssembly program asks for (platform/web/*.cpp call SDV.*, through EM_JS), and
// the events that go back into it through sdv_fire. Everything is drawn here; nothing is
// loaded from another host. This module makes SDV and the program's Module, then loads
// the program (page/loading.js): its script, sdvigayki.js, comes last.
import { SDV } from './page/state.js';
import './page/screen.js';
import './page/windows.js';
import './page/controls.js';
import './page/control_state.js';
import './page/menus.js';
import './page/boxes.js';
import './page/timers.js';
import './page/sound.js';
import './page/application.js';
import { SET_NAMES } from './page/custom_set.js';
import { storedFiles } from './page/storage.js';
import { loadGame } from './page/loading.js';

globalThis.SDV = SDV;

// The stored set goes into the file system before the game starts. A browser whose
// storage does not answer soon starts the game without it.
function putBackTheSet() {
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
}

globalThis.Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: () => SDV.failed(),
  preRun: [
    putBackTheSet,
    // For the tests: a function set on window before this script runs may change the
    // file system the game starts with (remove a data file, put in a damaged one).
    () => {
      if (typeof window.sdvPreRun === 'function') window.sdvPreRun(Module.FS);
    },
  ],
};

// The site kept for play without the network (sw.js), asked for once the page has loaded.
if ('serviceWorker' in navigator)
  addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));

loadGame(globalThis.Module);
