// Keeps the site's files for play without the network. The build writes the two lines
// below (generators/make_service_worker.py): the files, and a name made from their content,
// so that every build has a cache of its own. The page's requests go to the network
// first and are answered from the cache when it does not answer; a new build's worker
// takes over at once and removes every older cache of the game.
const FILES = [];
const CACHE = 'sdvigayki-dev';
const PREFIX = 'sdvigayki-';

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(FILES.map((name) => new Request(name, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting())
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim())
  );
});

// The site's own files by their names: the page ("./" and "index.html") and FILES.
function siteName(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const name = siteName(request);
  if (!name) return;
  event.respondWith(
    fetch(request).catch(async (failure) => {
      const cache = await caches.open(CACHE);
      const kept = await cache.match(name);
      if (kept) return kept;
      throw failure;
    })
  );
});
