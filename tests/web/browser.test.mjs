// The built site in headless Chromium (Debian's), driven by puppeteer-core as a player would: a
// phone (540x960, touch) and a desktop window (1280x720, mouse). Pictures are checked on regions
// the layout fixes, as the native window test checks its screenshots, not against a golden one.
//   node --test tests/web/          (after scripts/web.sh; HERD_WEB_SITE names another site)
// HERD_CHROMIUM names the browser (else chromium on PATH); HERD_WEB_SHOTS keeps the screenshots.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { PNG } from 'pngjs';

import { serve } from '../../scripts/web/serve.mjs';
import { launchChromium } from './chromium.mjs';

const site = resolve(process.env.HERD_WEB_SITE ?? 'build-web/site');
const shots = process.env.HERD_WEB_SHOTS ? resolve(process.env.HERD_WEB_SHOTS) : null;
// Generous: SwiftShader draws on the CPU, and CI's machine may have two cores.
const kLoadTimeout = 60000;
const kPlayTimeout = 90000;

// --- pictures -------------------------------------------------------------------------------------
function decode(buffer) {
  const png = PNG.sync.read(buffer);
  return {
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = (png.width * y + x) * 4;
      return { r: png.data[i], g: png.data[i + 1], b: png.data[i + 2] };
    },
  };
}
const near = (a, b, tolerance = 12) =>
  Math.abs(a.r - b.r) <= tolerance && Math.abs(a.g - b.g) <= tolerance && Math.abs(a.b - b.b) <= tolerance;
const white = (c) => c.r > 225 && c.g > 225 && c.b > 225;
const grass = (c) => c.g > c.r + 25 && c.g > c.b + 25;
const wood = (c) => c.r > c.g + 20 && c.g > c.b + 15;
const red = (c) => c.r > 150 && c.g < 90 && c.b < 90;
const dark = (c) => c.r < 40 && c.g < 40 && c.b < 40;
const playGreen = (c) => near(c, { r: 64, g: 158, b: 77 }, 14);
// The pop over a tapped animal: an unlit sphere of (1, 0.85, 0.2).
const popGold = (c) => near(c, { r: 255, g: 217, b: 51 }, 20);
const nextBlue = (c) => near(c, { r: 64, g: 115, b: 191 }, 14);

function count(image, x0, y0, x1, y1, pass) {
  let n = 0;
  for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) n += pass(image.at(x, y)) ? 1 : 0;
  return n;
}
/// The centre of the pixels passing `pass`, or null when fewer than `atLeast` do.
function centre(image, pass, atLeast, box = [0, 0, image.width, image.height]) {
  let n = 0, sx = 0, sy = 0;
  for (let y = box[1]; y < box[3]; ++y)
    for (let x = box[0]; x < box[2]; ++x)
      if (pass(image.at(x, y))) {
        ++n;
        sx += x;
        sy += y;
      }
  return n >= atLeast ? { x: Math.round(sx / n), y: Math.round(sy / n) } : null;
}
/// The animals in the arena: blobs of what is neither grass nor fence, largest first.
function animals(image, box) {
  const [x0, y0, x1, y1] = box;
  const w = x1 - x0;
  const seen = new Uint8Array(w * (y1 - y0));
  const found = [];
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const c = image.at(x, y);
      if (seen[(y - y0) * w + x - x0] || grass(c) || wood(c)) continue;
      const stack = [[x, y]];
      seen[(y - y0) * w + x - x0] = 1;
      let n = 0, sx = 0, sy = 0;
      while (stack.length) {
        const [px, py] = stack.pop();
        ++n;
        sx += px;
        sy += py;
        for (const [qx, qy] of [[px + 1, py], [px - 1, py], [px, py + 1], [px, py - 1]]) {
          if (qx < x0 || qx >= x1 || qy < y0 || qy >= y1 || seen[(qy - y0) * w + qx - x0]) continue;
          const q = image.at(qx, qy);
          if (grass(q) || wood(q)) continue;
          seen[(qy - y0) * w + qx - x0] = 1;
          stack.push([qx, qy]);
        }
      }
      if (n >= 60) found.push({ x: Math.round(sx / n), y: Math.round(sy / n), n });
    }
  return found.sort((a, b) => b.n - a.n);
}

// --- the page -------------------------------------------------------------------------------------
class Player {
  constructor(page, url, touch) {
    this.page = page;
    this.url = url;
    this.touch = touch;
    this.errors = [];
    page.on('console', (message) => {
      if (message.type() === 'error') this.errors.push(message.text());
    });
    page.on('pageerror', (error) => this.errors.push(String(error)));
  }
  async shot(name) {
    const buffer = await this.page.screenshot({ type: 'png' });
    this.last = buffer;
    if (shots && name) writeFileSync(join(shots, `${name}.png`), buffer);
    return decode(buffer);
  }
  /// Screenshots until `pass` holds for one, which it returns; fails after `timeout` ms.
  async until(what, pass, timeout = kLoadTimeout, name = null) {
    const end = Date.now() + timeout;
    for (;;) {
      const image = await this.shot(null);
      if (pass(image)) {
        if (name) await this.shot(name);
        return image;
      }
      if (Date.now() > end) {
        // The last picture the check saw, as it saw it.
        if (shots) writeFileSync(join(shots, `failed-${what.replace(/\W+/g, '-')}.png`), this.last);
        assert.fail(`${what}: not seen within ${timeout / 1000} s${this.errors.length ? `; console: ${this.errors.join(' | ')}` : ''}`);
      }
      await new Promise((done) => setTimeout(done, 150));
    }
  }
  async tap(x, y) {
    if (this.touch) await this.page.touchscreen.tap(x, y);
    else await this.page.mouse.click(x, y);
  }
  /// Game time passes with the page's animation frames; waits for `frames` of them.
  frames(frames) {
    return this.page.evaluate((n) => new Promise((done) => {
      const step = () => (--n <= 0 ? done() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }), frames);
  }
  /// Read without a user gesture (puppeteer's evaluate makes one, which would count as the
  /// player's first touch).
  async audioState() {
    this.cdp ??= await this.page.createCDPSession();
    const { result } = await this.cdp.send('Runtime.evaluate', {
      expression: "globalThis.Module?.SDL2?.audioContext?.state ?? 'none'", userGesture: false });
    return result.value;
  }
  /// Holds the page's sound as a phone's browser does, which headless Chromium does not,
  /// whatever its autoplay policy: a new audio context is suspended and resumes only once the
  /// page has had a user gesture.
  async holdSoundUntilATouch() {
    await this.page.evaluateOnNewDocument(() => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...args) {
          super(...args);
          this.held = true;
          super.suspend();
        }
        get state() { return this.held ? 'suspended' : super.state; }
        resume() {
          if (!navigator.userActivation.hasBeenActive) return Promise.resolve();
          this.held = false;
          return super.resume();
        }
      };
    });
  }
}

const titleCard = (image) => count(image, 0, 0, image.width, image.height, playGreen) > 4000 &&
  count(image, 0, 0, image.width, image.height, white) > 300;

let server;
let base;
before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no site at ${site}: run scripts/web.sh first`);
  if (shots) mkdirSync(shots, { recursive: true });
  server = await serve(site, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
});
after(() => server?.close());

async function withBrowser(body) {
  const userDataDir = mkdtempSync(join(tmpdir(), 'herd-chromium-'));
  const browser = await launchChromium(userDataDir);
  try {
    await body(browser);
  } finally {
    await browser.close();
    rmSync(userDataDir, { recursive: true, force: true });
  }
}

describe('the site in Chromium', { timeout: 600000 }, () => {
  test('on a phone: title card, a tap on Play, taps on the herd to the end, the level kept across a reload', async () => {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
      const player = new Player(page, `${base}?seed=11`, true);
      await player.holdSoundUntilATouch();
      await page.goto(player.url);

      // The title card, as natively: the green play button 100 below the centre, the white title.
      const start = await player.until('the title card', titleCard, kLoadTimeout, 'phone-start');
      assert.equal(start.width, 540);
      assert.equal(start.height, 960);
      const play0 = centre(start, playGreen, 4000);
      assert.ok(play0 && play0.y > 480 && play0.y < 640 && Math.abs(play0.x - 270) < 20, 'the play button below the centre');
      assert.ok(count(start, 160, 270, 380, 350, white) > 300, 'the title');

      assert.equal(await player.audioState(), 'suspended', 'no sound before the first tap');
      await player.tap(play0.x, play0.y);
      await player.frames(10);
      assert.equal(await player.audioState(), 'running', 'the sound starts with the first tap');
      const play = await player.until('the arena and the counters in play', (i) => count(i, 120, 260, 420, 620, grass) > 40000 &&
        count(i, 0, 400, 60, 700, wood) > 1500 && count(i, 230, 10, 310, 75, red) > 800, kPlayTimeout, 'phone-play');
      assert.ok(count(play, 230, 10, 310, 75, red) > 800, 'the killer icon');
      assert.ok(count(play, 200, 80, 340, 135, white) > 1200, 'the allowance icons');
      assert.ok(count(play, 60, 230, 480, 640, (c) => !grass(c) && !wood(c)) > 2500, 'the herd');
      assert.ok(count(play, 350, 890, 530, 945, white) > 150, 'the level number');
      const level1 = play;

      // A tap on an animal pops the gold effect over it, as natively (the herd moves between a
      // picture and the tap, so a tap may miss: a few are allowed).
      assert.ok(count(play, 0, 0, 540, 960, popGold) < 40, 'no pop before a tap');
      let popped = false;
      for (let attempt = 0; attempt < 5 && !popped; ++attempt) {
        const herd = animals(await player.shot(null), [70, 240, 470, 640]);
        if (!herd.length) continue;
        await player.tap(herd[0].x, herd[0].y);
        for (let look = 0; look < 6 && !popped; ++look) {
          await player.frames(3);
          popped = count(await player.shot(null), 0, 0, 540, 960, popGold) > 150;
        }
      }
      assert.ok(popped, 'a gold pop over the tapped animal');
      await player.shot('phone-pop');

      // Taps on the animals, in turn, until the level ends: a killer tapped dies and its icon is
      // crossed out, as natively.
      let taps = 0;
      for (const end = Date.now() + kPlayTimeout; ; ++taps) {
        const image = await player.shot(null);
        if (centre(image, nextBlue, 4000)) break;
        assert.ok(Date.now() < end, `the level did not end after ${taps} taps on the herd`);
        const herd = animals(image, [70, 240, 470, 640]);
        if (herd.length) {
          const pick = herd[taps % Math.min(herd.length, 6)];
          await player.tap(pick.x, pick.y);
        }
        await player.frames(4);
      }
      await player.frames(10);
      const ended = await player.shot('phone-end');
      const next = centre(ended, nextBlue, 4000);
      assert.ok(next, 'the next button where the play button was');
      assert.ok(count(ended, 110, 375, 430, 435, white) > 600, 'the result text');
      assert.ok(count(ended, 230, 10, 310, 75, dark) > count(level1, 230, 10, 310, 75, dark) + 100, 'the dead killer\'s mark');

      // Next: the second level is reached and stored; a reload comes back to it.
      await player.tap(next.x, next.y);
      const level2 = await player.until('the second level in play', (i) => count(i, 120, 260, 420, 620, grass) > 40000,
        kPlayTimeout, 'phone-level2');
      const levelNumber = (i) => count(i, 350, 890, 530, 945, white);
      await page.reload();
      const reloaded = await player.until('the title card after the reload', titleCard, kLoadTimeout, 'phone-reload-start');
      const play1 = centre(reloaded, playGreen, 4000);
      await player.tap(play1.x, play1.y);
      const again = await player.until('the level in play after the reload', (i) => count(i, 120, 260, 420, 620, grass) > 40000,
        kPlayTimeout, 'phone-reload-play');
      let same = 0;
      for (let y = 890; y < 945; ++y) for (let x = 350; x < 530; ++x) same += white(again.at(x, y)) === white(level2.at(x, y)) ? 1 : 0;
      assert.ok(same > 0.97 * 180 * 55, `the level number after the reload is the reached level's (${levelNumber(again)} vs ${levelNumber(level2)} white pixels)`);
      assert.deepEqual(player.errors, [], 'no console error');
    });
  });

  test('on a desktop: the counters beside the arena, a click on Play starts the level', async () => {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
      const player = new Player(page, `${base}?seed=11&level=33`, false);
      await page.goto(player.url);
      const start = await player.until('the title card', titleCard, kLoadTimeout, 'desktop-start');
      assert.equal(start.width, 1280);
      const button = centre(start, playGreen, 4000);
      await player.tap(button.x, button.y);
      assert.equal(await player.audioState(), 'running', 'the sound starts with the first click');
      // The counters come in with the herd: waited for with the fence.
      // The rows pop in one after another, so all of them are waited for.
      const wide = await player.until('the arena and the counters in play', (i) => count(i, 500, 0, 1280, 720, wood) > 30000 &&
        count(i, 40, 30, 420, 80, red) > 3000 && count(i, 40, 120, 420, 170, white) > 3000, kPlayTimeout, 'desktop-play');
      // As natively for level 33: the counters in a column at the top left, the arena right of it.
      assert.ok(count(wide, 40, 30, 420, 80, red) > 3000, 'the killer icons');
      assert.ok(count(wide, 40, 120, 420, 170, white) > 3000, 'the allowance icons');
      assert.ok(count(wide, 20, 20, 450, 200, wood) < 20, 'no fence under the counters');
      assert.ok(count(wide, 1080, 630, 1260, 690, white) > 150, 'the level number');

      // A second tab of the same origin plays, without saving, and says so.
      const second = await browser.newPage();
      await second.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
      await second.goto(base);
      const notice = await second.waitForSelector('#notice', { visible: true, timeout: kLoadTimeout });
      assert.match(await notice.evaluate((e) => e.textContent), /another tab/);
      await second.close();

      // A zoom changes the pixel ratio but not the page's size (no resize arrives): the canvas's
      // backing store follows the ratio all the same.
      await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1.5 });
      await page.waitForFunction(() => document.getElementById('canvas').width === 1920, { timeout: kLoadTimeout });
      assert.equal(await page.evaluate(() => document.getElementById('canvas').height), 1080);
      assert.deepEqual(player.errors, [], 'no console error');
    });
  });

  test('offline: once the service worker has the files, a reload without the network starts the game', async () => {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
      const player = new Player(page, `${base}?seed=11`, true);
      await page.goto(player.url);
      await player.until('the title card', titleCard);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.setOfflineMode(true);
      await page.reload();
      const start = await player.until('the title card offline', titleCard, kLoadTimeout, 'offline-start');
      const play = centre(start, playGreen, 4000);
      await player.tap(play.x, play.y);
      await player.until('the level in play offline', (i) => count(i, 120, 260, 420, 620, grass) > 40000, kPlayTimeout);
      assert.deepEqual(player.errors, [], 'no console error');
    });
  });

  test('without WebGL 2 the page shows its error card, not a blank page', async () => {
    await withBrowser(async (browser) => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
        };
      });
      await page.goto(base);
      const card = await page.waitForSelector('#error', { visible: true, timeout: kLoadTimeout });
      assert.match(await card.evaluate((e) => e.textContent), /WebGL 2/);
    });
  });
});
