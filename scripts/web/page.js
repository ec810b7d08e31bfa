// The page around the game: checks for WebGL 2, shows the loading bar while herd.wasm and
// herd.data arrive, keeps the data folder in the origin's IndexedDB, and shows an error card
// instead of a blank page when something fails.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);

  function showError(text) {
    $('loading').style.display = 'none';
    $('error-text').textContent = text;
    $('error').style.display = 'block';
  }
  function notice(text) {
    const box = $('notice');
    box.textContent = text;
    box.style.display = 'block';
    setTimeout(() => { box.style.display = 'none'; }, 8000);
  }

  if (!document.createElement('canvas').getContext('webgl2')) {
    showError('This browser does not offer WebGL 2, which the game draws with. ' +
              'A current Chrome, Firefox, Safari or Edge has it; it may also be turned off in the browser\'s settings.');
    return;
  }

  // --- the loading bar: bytes of herd.wasm and herd.data together ------------------------------
  const parts = { wasm: [0, 0], data: [0, 0] };
  function showProgress() {
    const done = parts.wasm[0] + parts.data[0];
    const total = parts.wasm[1] + parts.data[1];
    if (total > 0) $('bar').firstElementChild.style.width = `${Math.min(100, (100 * done) / total)}%`;
    $('status').textContent = total > 0 ? `Loading… ${(done / 1048576).toFixed(1)} of ${(total / 1048576).toFixed(1)} MB` : 'Loading…';
  }
  // herd.wasm compiles while it arrives; a copy of the stream counts its bytes for the bar.
  async function instantiateCounted(url, imports) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: the server answered ${response.status}`);
    parts.wasm = [0, Number(response.headers.get('Content-Length')) || 0];
    const [counted, compiled] = response.body.tee();
    (async () => {
      const reader = counted.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.wasm[0] += value.length;
        showProgress();
      }
    })();
    return WebAssembly.instantiateStreaming(new Response(compiled, { headers: { 'Content-Type': 'application/wasm' } }), imports);
  }

  // --- the data folder: IndexedDB behind an in-memory copy, one tab saving at a time -----------
  let saving = false;
  let syncing = false;
  let again = false;
  let queued = false;
  function save() {
    if (!saving) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (error) => {
      syncing = false;
      if (error) console.warn(`herd: saving the data folder failed: ${error}`);
      if (again) {
        again = false;
        save();
      }
    });
  }
  function openDataFolder() {
    const FS = Module.FS;
    FS.mkdir('/data');
    Module.addRunDependency('data folder');
    const mount = () => {
      FS.mount(FS.filesystems.IDBFS, {}, '/data');
      FS.syncfs(true, (error) => {
        if (error) console.warn(`herd: reading the saved data failed: ${error}`);
        Module.removeRunDependency('data folder');
      });
    };
    if (!navigator.locks) {
      saving = true;
      mount();
      return;
    }
    // The tab holding the lock saves; another tab of the same origin reads the saved progress
    // but never writes it back, so two tabs cannot undo each other's progress.
    navigator.locks.request('herd-data-folder', { ifAvailable: true }, (lock) => {
      saving = lock !== null;
      if (!saving) notice('Herd is open in another tab: this one plays without saving.');
      mount();
      return saving ? new Promise(() => {}) : undefined;  // held while the page lives
    });
  }
  addEventListener('pagehide', save);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') save();
  });

  // A few of the program's options from the address (?seed=11&level=8): whole numbers only.
  const args = ['--data-dir', '/data'];
  const query = new URLSearchParams(location.search);
  for (const name of ['seed', 'level']) {
    const value = query.get(name);
    if (value !== null && /^[0-9]{1,9}$/.test(value)) args.push(`--${name}`, value);
  }

  window.Module = {
    canvas: $('canvas'),
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const counted = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (counted) {
        parts.data = [Number(counted[1]), Number(counted[2])];
        showProgress();
      }
    },
    instantiateWasm(imports, ready) {
      instantiateCounted('herd.wasm', imports)
        .then((result) => ready(result.instance, result.module))
        .catch((error) => showError(`The game could not be loaded (${error.message || error}). Check the connection and reload.`));
      return {};
    },
    preRun: [openDataFolder],
    onRuntimeInitialized: () => {
      $('loading').style.display = 'none';
      $('canvas').focus();
      // The game's first frame runs in the next animation frame; the one after it starts once
      // that frame is on screen. Read by scripts/web/measure.mjs.
      requestAnimationFrame(() => requestAnimationFrame(() => { window.herdFirstFrameMs = performance.now(); }));
    },
    onAbort: (what) => showError(`The game stopped: ${what}. Reload the page to start again.`),
    // Commits of the preferences store and the analytics queue; copied once after the frame.
    herdDataChanged: () => {
      if (!saving || queued) return;
      queued = true;
      setTimeout(() => {
        queued = false;
        save();
      }, 0);
    },
  };
  window.addEventListener('error', (event) => showError(`The game stopped: ${event.message}. Reload the page to start again.`));

  const script = document.createElement('script');
  script.src = 'herd.js';
  script.async = true;
  script.onerror = () => showError('The game could not be loaded. Check the connection and reload.');
  document.body.appendChild(script);

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`herd: no offline play: ${error}`)));
  }
})();
