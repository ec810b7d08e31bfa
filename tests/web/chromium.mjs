// Starts Debian's Chromium headless for the browser tests and measurements: found on PATH
// (or HERD_CHROMIUM), with an empty profile of the caller's, WebGL 2 on SwiftShader, no network
// of its own, and the sandbox off only for root (which it refuses to run with).
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';

import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.HERD_CHROMIUM) return process.env.HERD_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set HERD_CHROMIUM');
}

export function launchChromium(userDataDir) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    // The page starts its sound on the first tap, as on a phone.
    '--autoplay-policy=user-gesture-required'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir, args });
}

/// The centre of the page's pixels within `tolerance` of `rgb` in a screenshot, or null when
/// fewer than `atLeast` are.
export async function findColour(page, rgb, atLeast, tolerance = 14) {
  const png = PNG.sync.read(await page.screenshot({ type: 'png' }));
  let n = 0, sx = 0, sy = 0;
  for (let y = 0; y < png.height; ++y)
    for (let x = 0; x < png.width; ++x) {
      const i = 4 * (png.width * y + x);
      if (Math.abs(png.data[i] - rgb.r) <= tolerance && Math.abs(png.data[i + 1] - rgb.g) <= tolerance &&
          Math.abs(png.data[i + 2] - rgb.b) <= tolerance) {
        ++n;
        sx += x;
        sy += y;
      }
    }
  return n >= atLeast ? { x: Math.round(sx / n), y: Math.round(sy / n) } : null;
}
