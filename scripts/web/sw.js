// The service worker: keeps the game's files so an installed game plays offline. Each build
// names its own cache (the version below is the build's files' hash), so a new build replaces the
// old files whole, never a mix of two builds.
'use strict';
const version = '__HERD_SITE_VERSION__';
const files = __HERD_SITE_FILES__;
const cacheName = `herd-${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('herd-') && n !== cacheName).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The game's own files from the cache (the network when they are not there yet); anything else
// (the analytics collector) straight to the network.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(
    caches.open(cacheName).then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(event.request)));
});
