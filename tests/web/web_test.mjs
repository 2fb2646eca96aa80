// Plays the browser build (scripts/web.sh) in headless Chromium with software WebGL2: the page draws its first
// frame, the game runs from its first scene into play through the automation hook, fingers work the on-screen
// controls, the pictures show what the scenes must show, and saved progress outlives a reload and a closed tab.
//
//   node tests/web/web_test.mjs [build/web] [--shots DIR]
//
// Exits 0 when every check held, 1 when one failed, 77 when there is no browser build or no Chromium to run it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const shotsAt = args.indexOf('--shots');
const shots = path.resolve(shotsAt >= 0 ? args.splice(shotsAt, 2)[1] : path.join(here, '../../build/web-test'));
const site = path.resolve(args[0] || path.join(here, '../../build/web'));
const SKIP = 77;

if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.log(`web test skipped: no browser build in ${site} (scripts/web.sh makes one)`);
  process.exit(SKIP);
}

/** Chromium from $CHROMIUM or the PATH; users' browsers are not always Debian's. */
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  return null;
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.log('web test skipped: playwright-core is not installed (npm ci --prefix tests/web)');
  process.exit(SKIP);
}
const executablePath = findChromium();
if (!executablePath) {
  console.log('web test skipped: no chromium on the PATH (set CHROMIUM to its path)');
  process.exit(SKIP);
}

// ------------------------------------------------------------------ a static server on loopback

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://localhost').pathname.replace(/^\/+/, '') || 'index.html';
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  fs.readFile(file, (err, body) => {
    if (err) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' }).end(body);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ------------------------------------------------------------------ checks

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  return ok;
}

/** One driver command on the page; throws with the answer's error when it did not work. */
async function drive(page, command) {
  const answer = await page.evaluate((c) => window.Module.skycutDrive(c), command);
  if (!answer.ok) throw new Error(`${JSON.stringify(command)}: ${answer.error}`);
  return answer;
}

/** Opens the page and waits until the game has started (or failed); the log lines are kept on `page.lines`. */
async function open(page, query = '') {
  page.lines = page.lines || [];
  if (!page.listening) {
    page.listening = true;
    page.on('console', (m) => page.lines.push(m.text()));
    page.on('pageerror', (e) => page.lines.push(`page error: ${e.message}`));
  }
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => window.Module && (window.Module.skycutStarted || window.Module.calledRun === false),
                             null, { timeout: 60000 });
  return page.evaluate(() => window.Module.skycutStarted);
}

/**
 * Mean colours of regions of the drawn canvas, each [x0, y0, x1, y1] in fractions of its width and height from
 * the top-left; also how much the picture varies overall (0 for a blank one).
 */
async function colours(page, regions) {
  return page.evaluate((regions) => {
    const gl = document.getElementById('canvas');
    const w = 160, h = Math.max(1, Math.round(160 * gl.height / gl.width));
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.drawImage(gl, 0, 0, w, h);
    const px = g.getImageData(0, 0, w, h).data;
    const mean = ([x0, y0, x1, y1]) => {
      const sum = [0, 0, 0];
      let n = 0;
      for (let y = Math.floor(y0 * h); y < Math.max(Math.floor(y0 * h) + 1, Math.floor(y1 * h)); y++)
        for (let x = Math.floor(x0 * w); x < Math.max(Math.floor(x0 * w) + 1, Math.floor(x1 * w)); x++, n++)
          for (let k = 0; k < 3; k++) sum[k] += px[(y * w + x) * 4 + k];
      return sum.map((s) => Math.round(s / n));
    };
    const all = mean([0, 0, 1, 1]);
    let spread = 0;
    for (let i = 0; i < px.length; i += 4)
      spread += Math.abs(px[i] - all[0]) + Math.abs(px[i + 1] - all[1]) + Math.abs(px[i + 2] - all[2]);
    return { regions: regions.map(mean), spread: spread / (w * h) };
  }, regions);
}

const blueish = ([r, g, b]) => b > r + 15 && b > 90;
const rgb = (c) => `rgb(${c.join(',')})`;

async function shot(page, name) {
  fs.mkdirSync(shots, { recursive: true });
  const file = path.join(shots, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

/** A finger on the page through the browser's own touch events (several at once, as on a phone). */
async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

// ------------------------------------------------------------------ the run

const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-quic',
         '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const viewport = { width: 960, height: 540 };
const context = await browser.newContext({ viewport, deviceScaleFactor: 1, hasTouch: true });
let page;
try {
  // The page as a player opens it: the loading bar, then the first scene drawn by the browser's own clock.
  page = await context.newPage();
  const first = await open(page);
  await page.waitForFunction(() => window.Module.skycutFirstFrameMs > 0, null, { timeout: 60000 });
  const ms = await page.evaluate(() => window.Module.skycutFirstFrameMs);
  check(true, 'the page drew its first frame', `${ms.toFixed(0)} ms after it opened, scene "${first}"`);
  const webgl = page.lines.find((l) => l.startsWith('WebGL: ')) || 'no WebGL line';
  check(webgl.includes('WebGL 2'), 'the game draws with WebGL2', webgl);
  await page.close();

  // Driven: time moves only when a command moves it.
  page = await context.newPage();
  const started = await open(page, '?drive');
  check(started === first, 'the driven page starts at the same scene', started);
  const scenes = await page.evaluate(() => window.Module.FS.readdir('/assets/scenes'));
  const has = (name) => scenes.includes(`${name}.json`);

  if (started === 'Splash') {
    let scene = started;
    for (let i = 0; i < 40 && scene !== 'MainMenu'; i++) {
      await drive(page, { cmd: 'seconds', s: 0.25 });
      scene = (await drive(page, { cmd: 'scene' })).scene;
    }
    check(scene === 'MainMenu', 'the splash hands over to the main menu', scene);
    await drive(page, { cmd: 'seconds', s: 1 });
    const menu = await colours(page, [[0, 0, 1, 1]]);
    check(menu.spread > 8, 'the main menu is drawn', `${await shot(page, 'menu')}, spread ${menu.spread.toFixed(1)}`);
  }

  // Into play: the level scene when the game has one, else the fight on its own.
  const level = has('GamePlay') ? 'GamePlay' : 'combat_sandbox';
  await drive(page, { cmd: 'scene', load: level });
  await drive(page, { cmd: 'seconds', s: 1 });
  const sky = await colours(page, [[0.05, 0.02, 0.95, 0.15], [0.05, 0.85, 0.95, 0.98]]);
  check(sky.spread > 8, `the level "${level}" is drawn`, `${await shot(page, 'level')}, spread ${sky.spread.toFixed(1)}`);
  check(blueish(sky.regions[0]), 'sky at the top of the level', rgb(sky.regions[0]));
  check(!blueish(sky.regions[1]), 'rooftops at the bottom of the level', rgb(sky.regions[1]));

  // Two fingers at once: one pushes the on-screen stick to the right, the other holds the let-out key.
  // Two fingers at once, as on a phone: one pushes the on-screen stick to the right, the other holds the
  // let-out key. The canvas lays out a 1920x1080 design scaled to the page; the stick's centre sits 230 design
  // pixels from the bottom-left corner.
  const stickShown = await drive(page, { cmd: 'get', path: 'Canvas/Controls/Stick', field: 'shown' }).catch(() => null);
  if (stickShown && stickShown.value) {
    const cdp = await context.newCDPSession(page);
    const scale = Math.sqrt((viewport.width / 1920) * (viewport.height / 1080));
    const stickAt = [230 * scale, viewport.height - 230 * scale];
    const keyAt = [viewport.width - 200 * scale, viewport.height - 250 * scale];
    const kiteX = async () => (await drive(page, { cmd: 'get', path: 'PlayerKite', field: 'position' })).value[0];
    const x0 = await kiteX();
    await drive(page, { cmd: 'frames', n: 20 });
    const drift = (await kiteX()) - x0;
    await touch(cdp, 'touchStart', [stickAt, keyAt]);
    await drive(page, { cmd: 'frames', n: 1 });
    await touch(cdp, 'touchMove', [[stickAt[0] + 120 * scale, stickAt[1]], keyAt]);
    const x1 = await kiteX();
    await drive(page, { cmd: 'frames', n: 20 });
    const held = await drive(page, { cmd: 'get', path: 'Canvas/Controls/Dheel', component: 'OnScreenKey', field: 'shown' });
    const steered = (await kiteX()) - x1;
    await shot(page, 'fingers');
    await touch(cdp, 'touchEnd', []);
    await drive(page, { cmd: 'frames', n: 2 });
    check(steered > drift + 0.5, 'a finger on the on-screen stick steers the kite while another holds a key',
          `x moved ${steered.toFixed(2)} with the stick, ${drift.toFixed(2)} without; key shown ${held.value}`);
  }

  // Saved progress: a value written through the game's store outlives a reload and a closed tab.
  const mark = 4000 + Math.floor(Math.random() * 1000);
  await drive(page, { cmd: 'prefs-set', key: 'TotalEarning', value: mark });
  await page.waitForFunction(() => window.Module.skycutSaved(), null, { timeout: 10000 });
  await page.reload();
  await page.waitForFunction(() => window.Module && window.Module.skycutStarted, null, { timeout: 60000 });
  let prefs = (await drive(page, { cmd: 'prefs' })).prefs;
  check(prefs.TotalEarning === mark, 'a saved value outlives a reload', `TotalEarning ${prefs.TotalEarning}, wrote ${mark}`);
  await page.close();
  page = await context.newPage();
  await open(page, '?drive');
  prefs = (await drive(page, { cmd: 'prefs' })).prefs;
  check(prefs.TotalEarning === mark, 'a saved value outlives a closed tab', `TotalEarning ${prefs.TotalEarning}`);

  const errors = page.lines.filter((l) => l.startsWith('page error'));
  check(errors.length === 0, 'no script errors on the page', errors.join('; '));
} catch (e) {
  check(false, 'the run went through', e.stack || String(e));
  if (page && page.lines) console.log(page.lines.slice(-30).join('\n'));
} finally {
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
