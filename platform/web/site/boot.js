// The page's first script, a classic one so that it runs where the modules cannot: it
// says at once what keeps the game from loading (the page opened from a file, a browser
// without WebAssembly, a file of the site that did not come), in the page's status line
// under the game, instead of leaving the page blank. While the game's files come, the
// line shows how far (page/loading.js reports to it).
'use strict';

(function () {
  const SERVE = 'Откройте её с веб-сервера, например: scripts/bootstrap.sh serve';
  let failed = false;

  function line() {
    return document.getElementById('status');
  }

  // The status line with `text`, and a button that loads the page again.
  function notice(text, retry) {
    const status = line();
    if (!status) return;
    failed = true;
    document.body.dataset.state = 'failed';
    document.body.dataset.loadFailed = '';
    status.textContent = '';
    status.hidden = false;
    const words = document.createElement('span');
    words.className = 'notice-text';
    words.textContent = text + ' ';
    status.appendChild(words);
    if (retry) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'notice-button';
      b.textContent = 'Попробовать снова';
      b.addEventListener('click', () => location.reload());
      status.appendChild(b);
    }
  }

  // Loaded bytes of the game's files against their total: a bar and the percentage.
  function progress(loaded, total) {
    const status = line();
    if (!status || failed || document.body.dataset.state !== 'loading') return;
    let bar = status.querySelector('progress');
    if (!bar) {
      status.textContent = '';
      const words = document.createElement('span');
      words.className = 'loading-text';
      status.appendChild(words);
      bar = document.createElement('progress');
      bar.className = 'loading-bar';
      status.appendChild(bar);
      status.hidden = false;
    }
    const percent = total > 0 ? Math.min(100, Math.floor((loaded * 100) / total)) : 0;
    bar.max = 100;
    bar.value = percent;
    status.querySelector('.loading-text').textContent = 'Загрузка игры: ' + percent + ' % ';
    status.dataset.loaded = String(loaded);
    status.dataset.total = String(total);
  }

  function loaded() {
    const status = line();
    if (status && status.querySelector('progress')) {
      status.textContent = '';
      status.hidden = true;
    }
  }

  function fileFailed(name, reason) {
    notice('Не загрузился файл ' + name + ': ' + reason + '. Проверьте, что на сервере лежат все файлы сайта, и попробуйте снова.', true);
  }

  // The line in the middle of the page, 40 % down, on whole pixels, whatever it holds.
  function place() {
    const status = line();
    if (!status || status.hidden) return;
    status.style.left = Math.max(0, Math.floor((window.innerWidth - status.offsetWidth) / 2)) + 'px';
    status.style.top = Math.floor(window.innerHeight * 0.4) + 'px';
  }
  window.addEventListener('resize', place);

  window.sdvLoading = { progress, loaded, fileFailed, notice, failed: () => failed };

  function start() {
    // A page from the file system: the browser fetches neither its modules nor the
    // game's files from there (each file is an origin of its own).
    if (location.protocol === 'file:') {
      notice('Игра открыта из файла (file://), а браузер не загружает из файлов ни её модули, ни WebAssembly. ' + SERVE + '.', false);
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      notice('Этот браузер не выполняет WebAssembly, а без него игра не запустится. Откройте её в браузере, где WebAssembly включён.', false);
      return;
    }
    progress(0, 0);
  }

  // The site's name of a file the page asked for: its path beside index.html.
  function siteName(url) {
    const folder = document.baseURI.replace(/[^/]*$/, '');
    return url.startsWith(folder) ? url.slice(folder.length) : url.split('/').pop() || url;
  }

  // page.js fails when any module it imports does, and the modules' own errors (on their
  // modulepreload links) may come before this script runs: the page asks again for the
  // modules its head names and says which did not come.
  async function failedModule(fallback) {
    for (const link of document.querySelectorAll('link[rel=modulepreload]')) {
      const answer = await fetch(link.href, { method: 'HEAD' }).catch(() => null);
      if (!answer || !answer.ok) return siteName(link.href);
    }
    return fallback;
  }

  // A script or style sheet of the site that did not come: its error reaches the window
  // in the capture phase only.
  window.addEventListener(
    'error',
    (e) => {
      const t = e.target;
      if (failed || !t || t === window || !(t.tagName === 'SCRIPT' || t.tagName === 'LINK')) return;
      if (t.tagName === 'LINK' && t.rel !== 'stylesheet') return;
      const name = siteName(t.src || t.href || '');
      if (t.tagName === 'SCRIPT' && t.type === 'module')
        failedModule(name).then((which) => failed || fileFailed(which, 'сервер не отдал его'));
      else fileFailed(name, 'сервер не отдал его');
    },
    true,
  );

  function ready() {
    const status = line();
    if (status && window.ResizeObserver) new ResizeObserver(place).observe(status);
    if (status && window.MutationObserver)
      new MutationObserver(place).observe(status, { attributes: true, attributeFilter: ['hidden'] });
    start();
    place();
  }
  // The status line comes before this script in the page: the checks run at once,
  // before the modules (which load the game) run.
  ready();
})();
