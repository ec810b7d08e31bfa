// Measures the built site as the browser goals state them, in headless Chromium (SwiftShader):
// its size gzipped, the time from navigation to the title card's first frame, and the frame
// times at 540x960 in level 33 after Play, with the main thread's share of them (the time inside
// animation-frame callbacks: the game's step in wasm and its GL calls as WebGL takes them; the
// rest of a frame is the GPU process drawing and compositing). Prints one line per figure;
// asserts nothing.
//   node scripts/web/measure.mjs [SITE_DIR]     (run under `taskset -c 0,1` for two cores)
import { readdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { findColour, launchChromium } from '../../tests/web/chromium.mjs';
import { serve } from './serve.mjs';

const site = resolve(process.argv[2] ?? 'build-web/site');
let gzipped = 0, raw = 0;
for (const name of readdirSync(site)) {
  const bytes = readFileSync(join(site, name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzipped += packed;
  console.log(`size: ${name} ${(bytes.length / 1048576).toFixed(2)} MB, ${(packed / 1048576).toFixed(2)} MB gzipped`);
}
console.log(`size: the site ${(raw / 1048576).toFixed(2)} MB, ${(gzipped / 1048576).toFixed(2)} MB gzipped`);

const server = await serve(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const userDataDir = mkdtempSync(join(tmpdir(), 'herd-measure-'));
const browser = await launchChromium(userDataDir);
try {
  const page = await browser.newPage();
  // The time each animation-frame callback takes, summed per frame once measuring starts.
  await page.evaluateOnNewDocument(() => {
    const request = window.requestAnimationFrame.bind(window);
    window.herdCallbackMs = null;
    window.requestAnimationFrame = (callback) => request((time) => {
      const start = performance.now();
      callback(time);
      if (window.herdCallbackMs) window.herdCallbackMs.push(performance.now() - start);
    });
  });
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  const starts = [];
  for (let run = 0; run < 3; ++run) {
    await page.goto(`${base}?level=33&seed=11`);
    await page.waitForFunction(() => window.herdFirstFrameMs !== undefined, { timeout: 60000 });
    starts.push(await page.evaluate(() => window.herdFirstFrameMs));
  }
  console.log(`start: first frame of the title card ${starts.map((ms) => `${ms.toFixed(0)} ms`).join(', ')} after navigation (the first with an empty cache)`);

  await new Promise((done) => setTimeout(done, 1000));
  const play = await findColour(page, { r: 64, g: 158, b: 77 }, 4000);  // the green Play button
  if (!play) throw new Error('no Play button on the title card');
  await page.touchscreen.tap(play.x, play.y);
  await new Promise((done) => setTimeout(done, 3000));
  const { deltas, callbacks } = await page.evaluate(() => new Promise((done) => {
    const times = [];
    window.herdCallbackMs = [];
    const step = (t) => {
      times.push(t);
      if (times.length < 601) requestAnimationFrame(step);
      else done({ deltas: times.slice(1).map((x, i) => x - times[i]), callbacks: window.herdCallbackMs.splice(0) });
    };
    requestAnimationFrame(step);
  }));
  deltas.sort((a, b) => a - b);
  const at = (q) => deltas[Math.min(deltas.length - 1, Math.floor(q * deltas.length))].toFixed(1);
  const mean = deltas.reduce((a, b) => a + b, 0) / deltas.length;
  console.log(`frames: level 33 at 540x960, ${deltas.length} frames: ${(1000 / mean).toFixed(1)} fps; ` +
              `frame time median ${at(0.5)} ms, p90 ${at(0.9)}, p99 ${at(0.99)}, max ${deltas.at(-1).toFixed(1)} ms; ` +
              `${deltas.filter((d) => d > 20).length} frames over 20 ms; ` +
              `main thread in animation frames ${(callbacks.reduce((a, b) => a + b, 0) / deltas.length).toFixed(1)} ms a frame`);
} finally {
  await browser.close();
  rmSync(userDataDir, { recursive: true, force: true });
  server.close();
}
