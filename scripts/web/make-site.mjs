// Lays out the site: the emscripten program (herd.js, herd.wasm, herd.data), our page, its
// manifest and icons, and the service worker with this build's file list and version.
//   node scripts/web/make-site.mjs PROGRAM_DIR SITE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [programDir, siteDir] = process.argv.slice(2);
if (!programDir || !siteDir) {
  console.error('usage: node scripts/web/make-site.mjs PROGRAM_DIR SITE_DIR');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
rmSync(siteDir, { recursive: true, force: true });
mkdirSync(siteDir, { recursive: true });

const program = ['herd.js', 'herd.wasm', 'herd.data'];
const page = ['index.html', 'page.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
const hash = createHash('sha256');
for (const name of program) copyFileSync(join(programDir, name), join(siteDir, name));
for (const name of page) copyFileSync(join(here, name), join(siteDir, name));
for (const name of [...program, ...page]) hash.update(name).update(readFileSync(join(siteDir, name)));

const worker = readFileSync(join(here, 'sw.js'), 'utf8')
  .replace('__HERD_SITE_VERSION__', hash.digest('hex').slice(0, 16))
  .replace('__HERD_SITE_FILES__', JSON.stringify(['./', ...program, ...page]));
writeFileSync(join(siteDir, 'sw.js'), worker);
