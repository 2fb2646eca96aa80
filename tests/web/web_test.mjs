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
    // The share of a region's pixels that are the orange of the let-out key.
    const orange = ([x0, y0, x1, y1]) => {
      let n = 0, hit = 0;
      for (let y = Math.floor(y0 * h); y < Math.floor(y1 * h); y++)
        for (let x = Math.floor(x0 * w); x < Math.floor(x1 * w); x++, n++) {
          const i = (y * w + x) * 4;
          if (px[i] > 200 && px[i] > px[i + 1] + 60 && px[i + 1] > px[i + 2] + 20) hit++;
        }
      return n ? hit / n : 0;
    };
    const all = mean([0, 0, 1, 1]);
    let spread = 0;
    for (let i = 0; i < px.length; i += 4)
      spread += Math.abs(px[i] - all[0]) + Math.abs(px[i + 1] - all[1]) + Math.abs(px[i + 2] - all[2]);
    return { regions: regions.map(mean), orange: regions.map(orange), spread: spread / (w * h) };
  }, regions);
}

const skyish = ([r, g, b]) => b > r + 10 && b > 50;  // blue over red, from noon to dusk
const greenish = ([r, g, b]) => g > r + 30 && g > b + 30;
const rgb = (c) => `rgb(${c.join(',')})`;

/**
 * Where an interface object sits on the page, from its RectTransform (one anchor point) and the canvas's scaling
 * of its design size: its centre in CSS pixels, and a small region in fractions of the page, `aside` of its
 * half-width left of the centre (clear of a label in the middle).
 */
async function screenPoint(page, objectPath, aside = 0) {
  const get = async (p, component, field) => (await drive(page, { cmd: 'get', path: p, component, field })).value;
  const [refW, refH] = await get('Canvas', 'Canvas', 'referenceResolution');
  const match = await get('Canvas', 'Canvas', 'matchWidthOrHeight');
  const scale = Math.pow(viewport.width / refW, 1 - match) * Math.pow(viewport.height / refH, match);
  const parent = objectPath.split('/').slice(0, -1).join('/');
  if (parent !== 'Canvas') {
    // one level under a full-screen panel, as the menus and the controls have
    const pa = await get(parent, 'RectTransform', 'anchorMin');
    const pb = await get(parent, 'RectTransform', 'anchorMax');
    if (pa[0] !== 0 || pa[1] !== 0 || pb[0] !== 1 || pb[1] !== 1) throw new Error(`${parent} does not fill the screen`);
  }
  const anchor = await get(objectPath, 'RectTransform', 'anchorMin');
  const pos = await get(objectPath, 'RectTransform', 'anchoredPosition');
  const pivot = await get(objectPath, 'RectTransform', 'pivot');
  const size = await get(objectPath, 'RectTransform', 'sizeDelta');
  const x = anchor[0] * viewport.width + (pos[0] + (0.5 - pivot[0]) * size[0]) * scale;
  const y = anchor[1] * viewport.height + (pos[1] + (0.5 - pivot[1]) * size[1]) * scale;
  const centre = [x, viewport.height - y];
  const fx = (centre[0] - aside * size[0] * scale / 2) / viewport.width, fy = centre[1] / viewport.height;
  const r = 0.006;
  return { centre, half: [size[0] * scale / 2, size[1] * scale / 2], region: [fx - r, fy - r, fx + r, fy + r] };
}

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
  const [ms, startMs] = await page.evaluate(() => [window.Module.skycutFirstFrameMs, window.Module.skycutStartedMs]);
  check(true, 'the page drew its first frame',
        `${ms.toFixed(0)} ms after it opened (the game started at ${startMs.toFixed(0)} ms), scene "${first}"`);
  const webgl = page.lines.find((l) => l.startsWith('WebGL: ')) || 'no WebGL line';
  check(webgl.includes('WebGL 2'), 'the game draws with WebGL2', webgl);
  await page.close();

  // Driven: time moves only when a command moves it, here in frames of a tenth of a second.
  page = await context.newPage();
  const started = await open(page, '?drive&dt=0.1');
  check(started === first, 'the driven page starts at the same scene', started);
  const scenes = await page.evaluate(() => window.Module.FS.readdir('/assets/scenes'));
  const has = (name) => scenes.includes(`${name}.json`);
  const sceneNow = async () => (await drive(page, { cmd: 'scene' })).scene;
  const waitScene = async (name, seconds) => {
    let scene = await sceneNow();
    for (let t = 0; t < seconds && scene !== name; t += 0.5) {
      await drive(page, { cmd: 'seconds', s: 0.5 });
      scene = await sceneNow();
    }
    return scene;
  };

  if (started === 'Splash' && has('MainMenu')) {
    check((await waitScene('MainMenu', 15)) === 'MainMenu', 'the splash hands over to the main menu');
    await drive(page, { cmd: 'seconds', s: 1 });
    const play = await screenPoint(page, 'Canvas/MainMenuPanel/PlayButton', 0.8);
    const menu = await colours(page, [play.region]);
    check(menu.spread > 8, 'the main menu is drawn', `${await shot(page, 'menu')}, spread ${menu.spread.toFixed(1)}`);
    check(greenish(menu.regions[0]), 'the green play button where the menu lays it out', rgb(menu.regions[0]));

    // The browser's back button is the device's back key: the menu asks whether to leave, and No stays.
    const presses = await page.evaluate(() => window.Module.skycutBackPresses);
    await page.evaluate(() => window.history.back());
    await page.waitForFunction((n) => window.Module.skycutBackPresses > n, presses, { timeout: 10000 });
    await drive(page, { cmd: 'frames', n: 3 });
    const asked = (await drive(page, { cmd: 'get', path: 'Canvas/ExitDialogue', field: 'shown' })).value;
    check(asked === true, 'the browser\'s back button opens the exit question', `shown ${asked}`);
    if (asked) await drive(page, { cmd: 'press', path: 'Canvas/ExitDialogue/Box/NoButton' });
    await drive(page, { cmd: 'frames', n: 3 });

    // A store link opens in a new tab; the page's window.open is stood in for, so nothing leaves this machine.
    await page.evaluate(() => {
      window.skycutOpened = [];
      window.open = (url, target) => {
        window.skycutOpened.push([url, target]);
        return {};
      };
    });
    await drive(page, { cmd: 'press', path: 'Canvas/MainMenuPanel/MoreAppsButton' });
    await drive(page, { cmd: 'frames', n: 3 });
    const opened = await page.evaluate(() => window.skycutOpened);
    check(opened.length === 1 && /^https:\/\//.test(opened[0][0]) && opened[0][1] === '_blank',
          'More apps opens the publisher\'s page in a new tab', JSON.stringify(opened));
  }

  // Into a level the way a player goes: Play, then the first level of the level selection.
  let level = 'combat_sandbox';
  if (has('GamePlay') && (await sceneNow()) === 'MainMenu') {
    // Play leads through the kite shop and the reel shop (each confirmed with Next) to the level selection.
    await drive(page, { cmd: 'press', path: 'Canvas/MainMenuPanel/PlayButton' });
    const road = ['Canvas/KiteShopPanel/NextButton', 'Canvas/ReelShopPanel/NextButton',
                  'Canvas/LevelSelectionPanel/Levels/Level01'];
    const pressed = [];
    for (let i = 0; i < 12 && (await sceneNow()) === 'MainMenu'; i++) {
      await drive(page, { cmd: 'seconds', s: 0.6 });
      for (const button of road) {
        const shown = await drive(page, { cmd: 'get', path: button, field: 'shown' }).catch(() => ({ value: false }));
        if (!shown.value) continue;
        const answer = await page.evaluate((p) => window.Module.skycutDrive({ cmd: 'press', path: p }), button);
        if (answer.ok) pressed.push(button.split('/')[1]);
        break;
      }
    }
    check(pressed.length > 0, 'the player walks the menus to a level', pressed.join(' -> '));
    level = await waitScene('GamePlay', 15);
    check(level === 'GamePlay', 'the menus lead into a level', level);
  } else {
    await drive(page, { cmd: 'scene', load: level });
  }
  // A full-screen ad may open on the way in; the player closes it once its close button shows.
  for (let i = 0; i < 20; i++) {
    const ads = await drive(page, { cmd: 'ads' });
    if (!ads.fullScreen) break;
    if (ads.fullScreen.closeButtonShown) await drive(page, { cmd: 'ads', action: 'close' });
    else await drive(page, { cmd: 'seconds', s: 0.5 });
  }
  // A level opens behind its how-to-play or objective panel; the player confirms it and the fight starts.
  if (level === 'GamePlay') {
    let confirmed = 0;
    for (let i = 0; i < 4; i++) {
      const ok = await page.evaluate(() => window.Module.skycutDrive({ cmd: 'press', label: 'OK' }));
      if (!ok.ok) break;
      confirmed++;
      await drive(page, { cmd: 'seconds', s: 0.5 });
    }
    const timeScale = (await drive(page, { cmd: 'time' })).timeScale;
    check(confirmed > 0 && timeScale > 0, 'the player confirms the level\'s panels and the fight starts',
          `${confirmed} OK pressed, time scale ${timeScale}`);
  }
  await drive(page, { cmd: 'seconds', s: 1 });
  const controls = level === 'GamePlay' ? 'Canvas/PlayerControls' : 'Canvas/Controls';
  // The key's circle: a square around its centre, a little under its width across.
  const eKey = await screenPoint(page, `${controls}/Dheel`);
  const [ex, ey] = [eKey.centre[0] / viewport.width, eKey.centre[1] / viewport.height];
  const [rx, ry] = [eKey.half[0] * 0.9 / viewport.width, eKey.half[1] * 0.9 / viewport.height];
  const view = await colours(page, [[0.3, 0.02, 0.7, 0.12], [ex - rx, ey - ry, ex + rx, ey + ry]]);
  check(view.spread > 8, `the level "${level}" is drawn`, `${await shot(page, 'level')}, spread ${view.spread.toFixed(1)}`);
  check(skyish(view.regions[0]), 'sky at the top of the level', rgb(view.regions[0]));
  check(view.orange[1] > 0.25, 'the orange let-out key where the controls lay it out',
        `${(100 * view.orange[1]).toFixed(0)}% orange around (${eKey.centre.map(Math.round)})`);

  // Two fingers at once, as on a phone: one pushes the on-screen stick to the right while the other holds the
  // let-out key. The fight on its own runs at once (a level waits behind its objective first).
  if (level !== 'combat_sandbox') await drive(page, { cmd: 'scene', load: 'combat_sandbox' });
  await drive(page, { cmd: 'frames', n: 2 });
  const cdp = await context.newCDPSession(page);
  const stickAt = (await screenPoint(page, 'Canvas/Controls/Stick')).centre;
  const keyAt = (await screenPoint(page, 'Canvas/Controls/Dheel')).centre;
  const kiteX = async () => (await drive(page, { cmd: 'get', path: 'PlayerKite', field: 'position' })).value[0];
  const x0 = await kiteX();
  await drive(page, { cmd: 'frames', n: 5 });
  const drift = (await kiteX()) - x0;
  await touch(cdp, 'touchStart', [stickAt, keyAt]);
  await drive(page, { cmd: 'frames', n: 1 });
  await touch(cdp, 'touchMove', [[stickAt[0] + viewport.height * 0.1, stickAt[1]], keyAt]);
  const x1 = await kiteX();
  await drive(page, { cmd: 'frames', n: 5 });
  const steered = (await kiteX()) - x1;
  const letOut = (await drive(page, { cmd: 'get', path: 'PlayerKite', component: 'Animator', field: 'dheelKhench' })
    .catch(() => ({ value: 'unknown' }))).value;
  await shot(page, 'fingers');
  await touch(cdp, 'touchEnd', []);
  await drive(page, { cmd: 'frames', n: 2 });
  check(steered > drift + 0.3, 'a finger on the on-screen stick steers the kite',
        `x moved ${steered.toFixed(2)} with the stick, ${drift.toFixed(2)} without`);
  check(letOut === true, 'a second finger holds the let-out key meanwhile', `dheelKhench ${letOut}`);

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
