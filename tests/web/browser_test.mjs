// The web build played in Debian's chromium, headless, as a player on a phone would play it:
// touch taps on the canvas, a reload, a killed tab, the earn-gems screen against a real
// promotion service on loopback.
//   node --test browser_test.mjs   with VX_SITE (the built site), VX_SCREENSHOT_CHECK (the native
//   screenshot_check, for the replay), VX_PROMO (the native velorix-promo), VX_FETCH_CHECK (the
//   folder of the fetch client's own page, fetch_check.cpp) and VX_OUT (a folder for screenshots)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { appendFileSync, cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { emptyPageFramesPerSecond, framesPerSecond } from './frame_rate.mjs';
import { serve } from './serve.mjs';

const site = process.env.VX_SITE;
const out = process.env.VX_OUT || '.';
const size = { width: 540, height: 960 };
// A phone's browser: a touch screen, at one pixel a CSS pixel.
const phone = { viewport: size, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
// Software GL that draws (a plain --use-gl=swiftshader page stays black).
const flags = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

let server, browser, url;

before(async () => {
  mkdirSync(out, { recursive: true });
  server = await serve(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: process.env.VX_CHROMIUM || '/usr/bin/chromium', args: flags });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A page of the site, loaded; page.errors and page.logged collect what it throws and logs.
async function load(context, address = url) {
  const page = await context.newPage();
  const errors = [], logged = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => logged.push(m.text()));
  page.errors = errors;
  page.logged = logged;
  await page.goto(address);
  return page;
}

const firstFrame = (page) =>
  page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });

// A page of the site once the game has drawn its first frame.
async function open(context, address = url) {
  const page = await load(context, address);
  await firstFrame(page);
  return page;
}

// The page's hooks for scripts (src/app/web_main.cpp).
const gems = (page) => page.evaluate(() => Module.ccall('velorix_gems', 'number', [], []));
const buttonRect = (page, name) =>
  page.evaluate((n) => Module.ccall('velorix_button_rect', 'string', ['string'], [n]), name);

const afterAFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The centre of a button of the layout once it stands still, in the page's CSS pixels (the
// layout's are canvas pixels from the bottom left). Screens slide in: a tap where a button was a
// frame ago can miss it, and on two cores a frame can take a good part of a second.
async function buttonCentre(page, name) {
  let rect = '';
  for (const end = Date.now() + 15000; ;) {
    const now = await buttonRect(page, name);
    if (now !== '' && now === rect) break;
    assert.ok(Date.now() < end, `the button ${name} never stood still: '${now}'`);
    rect = now;
    await afterAFrame(page);
  }
  const [x, y, w, h] = rect.split(' ').map(Number);
  const ratio = await page.evaluate(() => document.getElementById('canvas').height / innerHeight);
  const canvasHeight = await page.evaluate(() => document.getElementById('canvas').height);
  return { x: (x + w / 2) / ratio, y: (canvasHeight - y - h / 2) / ratio };
}

// The safe area's insets in CSS pixels, as the page reads them (its probe padded by env()).
const safeInsets = (page) => page.evaluate(() => {
  const probe = getComputedStyle(document.getElementById('safe-area'));
  const side = (name) => parseFloat(probe[name]) || 0;
  return { top: side('paddingTop'), right: side('paddingRight'), bottom: side('paddingBottom'), left: side('paddingLeft') };
});

// The advert's close cross, where the renderer puts it: a square of 11 % of the width, its
// corner 1.3 of its sides in from the safe area's top right.
async function advertCross(page) {
  const insets = await safeInsets(page);
  const { width } = page.viewportSize();
  const ratio = await page.evaluate(() => document.getElementById('canvas').width / innerWidth);
  const side = Math.round(width * ratio * 0.11) / ratio;
  return { x: width - insets.right - side * 1.3 + side / 2, y: insets.top + side * 0.3 + side / 2 };
}

// The splash's interstitial comes up; a tap on its cross closes it.
async function closeSplashAdvert(page, screenshot) {
  await page.waitForFunction(() => Module.ccall('velorix_advert_showing', 'number', [], []) === 1, null,
                             { timeout: 15000 });
  if (screenshot) await page.screenshot({ path: join(out, screenshot) });
  await closeAdvert(page);
}

async function closeAdvert(page) {
  const cross = await advertCross(page);
  await page.touchscreen.tap(cross.x, cross.y);
  await page.waitForFunction(() => Module.ccall('velorix_advert_showing', 'number', [], []) === 0, null,
                             { timeout: 5000 });
}

async function tapButton(page, name) {
  const at = await buttonCentre(page, name);
  await page.touchscreen.tap(at.x, at.y);
}

// Once the browser's storage holds everything the game had written by now.
async function storedByNow(page) {
  const changes = await page.evaluate(() => Module.vxChanges || 0);
  await page.waitForFunction((n) => (Module.vxStoredChanges || 0) >= n, changes, { timeout: 10000 });
}

// The open earn screen (src/app/wiring/earn_report.h) once it passes the check.
async function earnScreenWhen(page, check, timeout = 15000) {
  const report = () => page.evaluate(() => JSON.parse(Module.ccall('velorix_earn_screen', 'string', [], [])));
  const giveUp = Date.now() + timeout;
  for (;;) {
    const earn = await report();
    if (earn && check(earn)) return earn;
    if (Date.now() > giveUp) assert.fail(`earn screen: ${JSON.stringify(earn)}`);
    await page.waitForTimeout(100);
  }
}
// A fresh page of the site at that address, on the earn screen.
async function openEarnScreen(context, address) {
  const page = await open(context, address);
  await closeSplashAdvert(page);
  await tapButton(page, 'EarnButton');
  return page;
}
const listedWithIcons = (earn) => earn.state === 'Listed' && earn.entries.length > 0 &&
                                  earn.entries.every((e) => e.icon === 'loaded');

// The native velorix-promo on a free loopback port: { address, stop() }.
async function startPromo() {
  assert.ok(process.env.VX_PROMO, 'VX_PROMO names the native velorix-promo');
  const child = spawn(process.env.VX_PROMO, ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let log = '';
  child.stdout.setEncoding('utf8');
  const address = await new Promise((resolve, reject) => {
    child.stdout.on('data', (text) => {
      log += text;
      const m = /^velorix-promo: listening on (\S+)$/m.exec(log);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`velorix-promo ended (${code}): ${log}`)));
  });
  return {
    address,
    log: () => log,
    stop: async () => {
      child.kill('SIGTERM');
      if (child.exitCode === null) await once(child, 'exit');
    },
  };
}

// A loopback port nobody listens on.
async function closedPort() {
  const probe = createServer().listen(0, '127.0.0.1');
  await once(probe, 'listening');
  const { port } = probe.address();
  probe.close();
  await once(probe, 'close');
  return port;
}

test('a run played with taps: splash advert, PLAY, a tap on the left half', async () => {
  const context = await browser.newContext(phone);
  // On the replay's seed, so that the same waves come.
  const page = await open(context, url + '?seed=1');
  const firstFrame = await page.evaluate(() => Module.vxFirstFrame);
  console.log(`first frame drawn ${firstFrame.toFixed(0)} ms after navigation`);

  await closeSplashAdvert(page, 'advert.png');

  // PLAY starts a run: the pause button appears, and the run takes taps. The ball moves to the
  // left lane and rests there.
  await tapButton(page, 'StartButton');
  await buttonCentre(page, 'PauseButton');
  await page.touchscreen.tap(size.width * 0.25, size.height * 0.7);
  const ballX = () => page.evaluate(() => Module.ccall('velorix_ball_x', 'number', [], []));
  for (let x = NaN, end = Date.now() + 15000; ;) {
    const now = await ballX();
    if (now < 0 && now === x) break;
    assert.ok(Date.now() < end, `the ball never came to rest on the left lane: at ${now}`);
    x = now;
    await afterAFrame(page);
  }
  const shot = join(out, 'left.png');
  await page.screenshot({ path: shot });

  // The ball rests on the left lane, where a headless replay of the same taps puts it and the
  // camera projects that lane on this screen.
  assert.ok(process.env.VX_SCREENSHOT_CHECK, 'VX_SCREENSHOT_CHECK names the native screenshot_check');
  const report = execFileSync(process.env.VX_SCREENSHOT_CHECK,
                              ['--lane', '--click StartButton@10 --key left@10.5', shot, '657', '0'],
                              { encoding: 'utf8' });
  console.log(report.trim());
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Where the ball comes to rest, in lane units from the centre lane (in 15 s or a failure).
async function ballRests(page, lane) {
  const ballX = () => page.evaluate(() => Module.ccall('velorix_ball_x', 'number', [], []));
  for (let x = NaN, end = Date.now() + 15000; ;) {
    const now = await ballX();
    if (Math.sign(Math.round(now * 100)) === lane && now === x) return now;
    assert.ok(Date.now() < end, `the ball never came to rest on lane ${lane}: at ${now}`);
    x = now;
    await afterAFrame(page);
  }
}

test('two overlapping thumbs make two moves, each as its finger lands', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, url + '?seed=1');
  await closeSplashAdvert(page);
  await tapButton(page, 'StartButton');
  await buttonCentre(page, 'PauseButton');
  // Playwright's touchscreen only taps: the browser's own touch events hold fingers down.
  const cdp = await context.newCDPSession(page);
  const right = { x: size.width * 0.75, y: size.height * 0.7, id: 1 };
  const left = { x: size.width * 0.25, y: size.height * 0.7, id: 2 };
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });

  // The frame the game has run when the finger lands, and the first whose end leaves the ball
  // off its lane, read after each frame the page draws.
  await page.evaluate(() => {
    const frame = () => Module.ccall('velorix_frame', 'number', [], []);
    const ballX = () => Module.ccall('velorix_ball_x', 'number', [], []);
    window.vxLatency = {};
    addEventListener('touchstart', () => { vxLatency.touchFrame = frame(); vxLatency.touchAt = performance.now(); },
                     { capture: true, once: true });
    const watch = (at) => {
      if (vxLatency.touchFrame !== undefined && ballX() !== 0) {
        vxLatency.movedFrame = frame();
        vxLatency.movedAt = at;
      } else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  await touch('touchStart', [right]);
  await ballRests(page, 1);  // the right thumb is still down
  const latency = await page.evaluate(() => vxLatency);
  const frames = latency.movedFrame - latency.touchFrame;
  console.log(`touch to the ball leaving its lane: ${frames} frame(s), ` +
              `${(latency.movedAt - latency.touchAt).toFixed(0)} ms to the frame that drew it`);
  assert.equal(frames, 1, 'the first frame after the touch moves the ball');
  await touch('touchStart', [right, left]);
  await ballRests(page, 0);
  await touch('touchEnd', [left]);
  await touch('touchEnd', []);
  await page.waitForTimeout(300);
  await ballRests(page, 0);  // the lifts move nothing more
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Animation frames a second in the page, over two seconds.
// A phone of that size at a device pixel ratio of 3, with a notch of 47 CSS pixels at the top and
// a home strip of 34 at the bottom (as a 390 x 844 phone has them).
const notch = { top: 47, right: 0, bottom: 34, left: 0 };
async function notchedPhone(viewport) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const cdp = await context.newCDPSession(await context.newPage());
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: notch });
  return { context, page: context.pages()[0] };
}

// Where the camera shows that point of the world, in the page's CSS pixels.
async function onScreen(page, [x, y, z]) {
  const [px, py] = (await page.evaluate((p) => Module.ccall('velorix_screen_point', 'string',
    ['number', 'number', 'number'], p), [x, y, z])).split(' ').map(Number);
  const { ratio, height } = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return { ratio: canvas.height / innerHeight, height: canvas.height };
  });
  return { x: px / ratio, y: (height - py) / ratio };
}

const runPlaying = (page) => page.evaluate(() => Module.ccall('velorix_run_playing', 'number', [], []));

test('tall phones with a notch: the ball on an outer lane in the safe area; sideways, the run waits under a turn screen', async () => {
  const sizes = [{ width: 360, height: 800 }, { width: 390, height: 844 }];
  const { context, page } = await notchedPhone(sizes[0]);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url + '?seed=1');
  await firstFrame(page);
  await closeSplashAdvert(page);  // its cross is below the notch, or the tap would miss it
  await tapButton(page, 'StartButton');
  await buttonCentre(page, 'PauseButton');

  // Sideways in a tab, the window is too low for the layout: the page asks to turn the phone,
  // and the run pauses under it; upright again, it waits for the player.
  const turnShown = () => page.evaluate(() => !document.getElementById('turn').hidden);
  assert.equal(await runPlaying(page), 1);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => !document.getElementById('turn').hidden, null, { timeout: 5000 });
  await page.screenshot({ path: join(out, 'turn.png') });
  await afterAFrame(page);
  assert.equal(await runPlaying(page), 0);
  await page.setViewportSize(sizes[0]);
  await afterAFrame(page);
  assert.equal(await turnShown(), false);
  assert.equal(await runPlaying(page), 0, 'the run went on by itself after the turn');
  // A window high enough lays the game out at full size, sideways or not.
  await page.setViewportSize({ width: 1024, height: 768 });
  await afterAFrame(page);
  assert.equal(await turnShown(), false);
  await page.setViewportSize(sizes[0]);

  // On each outer lane, paused there, at each size: the ring round the ball (0.8 to each side,
  // the ripple's and the first run's hint's) stays inside the safe area.
  const pauseButton = () => tapButton(page, 'PauseButton');
  const ringInside = async (lane) => {
    await pauseButton();
    await page.waitForFunction(() => Module.ccall('velorix_run_playing', 'number', [], []) === 0);
    const ball = await page.evaluate(() => Module.ccall('velorix_ball_x', 'number', [], []));
    for (const size of lane < 0 ? sizes : [...sizes].reverse()) {
      await page.setViewportSize(size);
      await afterAFrame(page);
      const shot = `notch-${lane < 0 ? 'left' : 'right'}-${size.width}x${size.height}.png`;
      await page.screenshot({ path: join(out, shot) });
      for (const [dx, dz] of [[-0.8, 0], [0.8, 0], [0, -0.8], [0, 0.8]]) {
        const at = await onScreen(page, [ball + dx, 0, dz]);
        assert.ok(at.x >= notch.left && at.x <= size.width - notch.right && at.y >= notch.top &&
                  at.y <= size.height - notch.bottom, `${shot}: the ring reaches ${at.x.toFixed(1)}, ${at.y.toFixed(1)}`);
      }
    }
    await pauseButton();
  };
  const tapHalf = async (side) => {
    const { width, height } = page.viewportSize();
    await page.touchscreen.tap(width * (side < 0 ? 0.25 : 0.75), height * 0.7);
  };
  await pauseButton();  // the run goes on
  await tapHalf(-1);
  await ballRests(page, -1);
  await ringInside(-1);
  await tapHalf(1);
  await ballRests(page, 0);
  await tapHalf(1);
  await ballRests(page, 1);
  await ringInside(1);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a run at a device pixel ratio of 3 holds the frame rate of an empty WebGL2 page, up to 60', async () => {
  const context = await browser.newContext({ ...phone, viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
  const emptyFps = await emptyPageFramesPerSecond(context, 2);

  // The demo plays a run by itself; the drawing resolution settles within a few seconds.
  const page = await open(context, url + '?autoplay&seed=1');
  const canvasWidth = () => page.evaluate(() => document.getElementById('canvas').width);
  assert.ok(await canvasWidth() <= 2 * 390, `the canvas is ${await canvasWidth()} pixels wide`);
  const target = 0.9 * Math.min(emptyFps, 60);
  let fps = 0;
  for (const end = Date.now() + 20000; fps < target && Date.now() < end;) {
    const width = await canvasWidth();
    fps = await framesPerSecond(page, 2);
    if (await canvasWidth() !== width) fps = 0;  // the resolution changed meanwhile
  }
  console.log(`frames a second at DPR 3: empty WebGL2 page ${emptyFps}, a run ${fps} at a canvas ${await canvasWidth()} pixels wide`);
  assert.ok(fps >= target, `a run draws ${fps} frames a second, the empty page ${emptyFps}`);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('keys: Enter closes the splash advert and presses the ringed button; P presses none off a run', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, url + '?seed=1');
  await page.waitForFunction(() => Module.ccall('velorix_advert_showing', 'number', [], []) === 1, null,
                             { timeout: 15000 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.ccall('velorix_advert_showing', 'number', [], []) === 0, null,
                             { timeout: 5000 });
  await buttonCentre(page, 'StartButton');
  await page.keyboard.press('ArrowDown');  // the ring from PLAY to the shop's button
  await page.keyboard.press('p');
  await page.waitForTimeout(500);
  assert.equal(await buttonRect(page, 'BackButton'), '', 'P opened the shop');
  await page.keyboard.press('Enter');
  await buttonCentre(page, 'BackButton');
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('leaving: YES closes a window a script opened, else goes back out of the game, else ends on a screen of its own; never a reload', async () => {
  const context = await browser.newContext(phone);
  const gameLoads = [];
  context.on('request', (r) => { if (r.isNavigationRequest() && new URL(r.url()).pathname === '/') gameLoads.push(r.url()); });
  const before = url + 'manifest.webmanifest';  // any page of the site that is not the game
  // The phone's back gesture brings up the dialog, with no focus ring on a touch screen.
  const exitYes = async (page) => {
    await closeSplashAdvert(page);
    await buttonCentre(page, 'StartButton');
    await page.evaluate(() => history.back());
    await buttonCentre(page, 'YesButton');
    assert.equal(await page.evaluate(() => Module.ccall('velorix_focus_ring', 'number', [], [])), 0, 'a focus ring');
    await tapButton(page, 'YesButton');
  };

  const opener = await load(context, before);
  const [popup] = await Promise.all([context.waitForEvent('page'), opener.evaluate((u) => window.open(u), url)]);
  const errors = [];
  popup.on('pageerror', (e) => errors.push(e.message));
  await firstFrame(popup);
  const closed = popup.waitForEvent('close', { timeout: 10000 });
  await exitYes(popup);
  await closed;

  await opener.goto(url);
  await firstFrame(opener);
  opener.on('pageerror', (e) => errors.push(e.message));
  await exitYes(opener);
  await opener.waitForURL(before, { timeout: 10000 });

  // The game's two entries all there is in the tab's history, as in an installed app that
  // started with it: the window is not the page's to close, and there is nothing to go back to.
  const alone = await open(context);
  await (await context.newCDPSession(alone)).send('Page.resetNavigationHistory');
  await alone.evaluate(() => history.pushState({ velorix: true }, ''));  // the entry the game stood in front
  await exitYes(alone);
  await alone.waitForFunction(() => !document.getElementById('ended').hidden, null, { timeout: 5000 });
  await alone.waitForTimeout(1500);
  await alone.screenshot({ path: join(out, 'ended.png') });
  assert.equal(await alone.evaluate(() => document.getElementById('ended').hidden), false);
  assert.equal(gameLoads.length, 3, gameLoads.join(' '));
  assert.deepEqual([...errors, ...alone.errors], []);
  await context.close();
});

test('sound runs after one tap of a finger, with no mouse, and after each later suspension', async () => {
  const context = await browser.newContext(phone);
  // The page's audio contexts, as the sound layer makes them.
  await context.addInitScript(() => {
    const Made = window.AudioContext;
    window.audioContexts = [];
    window.AudioContext = class extends Made {
      constructor(...args) { super(...args); window.audioContexts.push(this); }
    };
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // Playwright's own evaluations count as user activations: the page is read through the
  // protocol instead, which activates nothing.
  const cdp = await context.newCDPSession(page);
  const read = async (expression) =>
    (await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.value;
  const states = 'JSON.stringify(window.audioContexts.map((a) => a.state))';
  const until = async (expression) => {
    for (const end = Date.now() + 20000; !(await read(expression));) {
      assert.ok(Date.now() < end, `never true: ${expression}; audio ${await read(states)}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const running = "window.audioContexts.length > 0 && window.audioContexts.every((a) => a.state === 'running')";
  await page.goto(url);
  await until('window.Module && Module.vxFirstFrame');
  // No device before the player's first touch: a page could not start it anyway.
  assert.equal(await read(states), '[]');
  await page.touchscreen.tap(size.width / 2, size.height / 2);
  await until(running);
  // Suspended again (as a phone does while the page is hidden): the next tap resumes it.
  await read('window.audioContexts[0].suspend()');
  assert.equal(await read(states), '["suspended"]');
  await page.touchscreen.tap(size.width / 2, size.height / 2);
  await until(running);
  assert.deepEqual(errors, []);
  await context.close();
});

test('each load plays a run of its own and logs its seed; the address can fix it', async () => {
  const context = await browser.newContext(phone);
  const seedOf = async (query) => {
    const page = await open(context, url + query);
    const line = page.logged.find((l) => / random seed \d+: /.test(l));
    assert.ok(line, `${query || 'no query'}: no seed in the log: ${page.logged.join(' | ')}`);
    await page.close();
    return { seed: / random seed (\d+): /.exec(line)[1], logged: page.logged };
  };
  const first = await seedOf(''), second = await seedOf('');
  assert.notEqual(first.seed, second.seed);
  assert.equal((await seedOf('?seed=18446744073709551615')).seed, '18446744073709551615');
  const bad = await seedOf('?seed=12x');
  assert.ok(bad.logged.some((l) => l.includes('?seed=12x: not a seed')), bad.logged.join(' | '));
  assert.notEqual(bad.seed, '12');
  await context.close();
});

// A run shared from the game-over screen (velorix-sim --seed 5 --record, a script: PLAY at 7.1 s,
// a lane change, its game over on 1 point 5 s later): its link, made as the game makes it.
const sharedRun = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'shared_run.vxr'));
const runLink = (bytes) => `${url}#replay=${deflateSync(bytes).toString('base64url')}`;
const replayState = (page) => page.evaluate(() => JSON.parse(Module.ccall('velorix_replay', 'string', [], [])));

test('a shared run\'s link plays the run on real time and ends on its score; one it cannot play says why', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, runLink(sharedRun));
  const started = await replayState(page);
  assert.ok(started && started.frame < started.frames, JSON.stringify(started));
  await page.waitForFunction(() => JSON.parse(Module.ccall('velorix_replay', 'string', [], [])).finished, null,
                             { timeout: 20000 });
  const ended = await replayState(page);
  assert.deepEqual([ended.asRecorded, ended.score], [true, 1], JSON.stringify(ended));
  assert.ok(await buttonRect(page, 'RestartButton'), 'it ends on the game-over screen');
  await page.close();

  const another = Buffer.from(sharedRun);
  another[8] = 99;  // the replay format, after "VXREPLAY"
  for (const [link, says] of [[runLink(another), 'replay format 99'], [runLink(sharedRun).slice(0, -9), 'damaged']]) {
    const refused = await open(context, link);
    assert.equal(await replayState(refused), null, 'not played');
    assert.ok(refused.logged.some((l) => l.includes('not played') && l.includes(says)), refused.logged.join(' | '));
    await refused.close();
  }
  await context.close();
});

test('WATCH on the game-over panel plays the run just played in a tab of its own', async () => {
  const context = await browser.newContext(phone);
  const page = await open(context, url + '?seed=5');
  await closeSplashAdvert(page);
  await tapButton(page, 'StartButton');
  // Untouched, the ball meets a shape not its own within the first waves: no point, no offer.
  await page.waitForFunction(() => Module.ccall('velorix_button_rect', 'string', ['string'], ['WatchButton']) !== '',
                             null, { timeout: 40000 });
  const [tab] = await Promise.all([context.waitForEvent('page'), tapButton(page, 'WatchButton')]);
  await tab.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
  assert.ok(tab.url().startsWith(url + '#replay='), tab.url());
  const watched = await replayState(tab);
  assert.ok(watched && watched.frames > 0, JSON.stringify(watched));
  assert.ok(await buttonRect(page, 'RestartButton'), 'the game plays on in its own tab');
  await context.close();
});

test('gems survive a reload and a killed tab', async () => {
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1, hasTouch: true });
  // The demo plays and collects gems by itself.
  let page = await open(context, url + '?autoplay');
  await page.waitForFunction(() => Module.ccall('velorix_gems', 'number', [], []) > 0, null, { timeout: 60000 });
  const earned = await gems(page);
  await storedByNow(page);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
  const afterReload = await gems(page);
  assert.ok(afterReload >= earned, `gems after the reload: ${afterReload}, earned before it: ${earned}`);

  // A tab that dies runs no more code: what it had stored is kept all the same.
  await page.waitForFunction((n) => Module.ccall('velorix_gems', 'number', [], []) > n, afterReload,
                             { timeout: 60000 });
  const beforeCrash = await gems(page);
  await storedByNow(page);
  const cdp = await context.newCDPSession(page);
  cdp.send('Page.crash').catch(() => {});
  await page.waitForEvent('crash', { timeout: 5000 }).catch(() => {});
  page = await open(context);
  const afterCrash = await gems(page);
  assert.ok(afterCrash >= beforeCrash, `gems after the crash: ${afterCrash}, a second before it: ${beforeCrash}`);
  await context.close();
});

// Where a page stands with the stored folder (src/engine/web/web.cpp): 'waiting', 'reading',
// 'playing', 'leaving' or 'released'.
const storeState = (page) => page.evaluate(() => window.Module && Module.vxStore);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Until one of the tabs plays and every other has let go of the stored folder: the one playing.
async function settled(tabs) {
  for (const end = Date.now() + 20000; ;) {
    const states = await Promise.all(tabs.map(storeState));
    const playing = states.indexOf('playing');
    if (playing >= 0 && states.filter((s) => s === 'released').length === tabs.length - 1) {
      await firstFrame(tabs[playing]);
      return tabs[playing];
    }
    assert.ok(Date.now() < end, `the tabs never settled: ${states}`);
    await sleep(100);
  }
}

test('five tabs keep every gem: a tab that opens takes them from the one playing, which stops and says so', async () => {
  const context = await browser.newContext(phone);
  const first = await open(context, url + '?autoplay&seed=1');
  await closeSplashAdvert(first);
  await first.waitForFunction(() => Module.ccall('velorix_gems', 'number', [], []) > 0, null, { timeout: 60000 });
  // The first tab is in a run, earning, when four more open at once (a browser restoring its tabs).
  const others = await Promise.all([1, 2, 3, 4].map(() => load(context, url + '?autoplay&seed=1')));
  const tabs = [first, ...others];
  const player = await settled(tabs);
  assert.notEqual(player, first);
  const earned = await gems(first);
  assert.equal(await gems(player), earned);
  const note = first.locator('#elsewhere');
  assert.equal(await note.isVisible(), true);
  assert.match(await note.textContent(), /Velorix was opened in another tab\.\s+Play here/);
  await first.screenshot({ path: join(out, 'elsewhere.png') });

  // The stopped game earns nothing more while the one playing does (in front, as the player looks at it).
  await player.bringToFront();
  await closeSplashAdvert(player);
  await player.waitForFunction((n) => Module.ccall('velorix_gems', 'number', [], []) > n, earned, { timeout: 60000 });
  assert.equal(await gems(first), earned);

  // "Play here" takes the gems back, every one.
  await Promise.all([first.waitForNavigation(), first.locator('#elsewhere button').tap()]);
  assert.equal(await settled(tabs), first);
  assert.equal(await gems(first), await gems(player));
  for (const tab of tabs) assert.deepEqual(tab.errors, []);
  await context.close();
});

test('a tab that keeps the stored gems without answering: the page says so, and plays once it closes', async () => {
  const context = await browser.newContext(phone);
  // A page of the site that holds the folder's lock and never lets go, as a frozen tab would.
  const holder = await context.newPage();
  await holder.goto(url + 'config.json');
  await holder.evaluate(() => new Promise((held) => navigator.locks.request('velorix-store', () => {
    held();
    return new Promise(() => {});
  })));
  const page = await load(context);
  await page.locator('#status', { hasText: 'Velorix is still open in another tab: close it to play here.' })
    .waitFor({ timeout: 10000 });
  assert.equal(await storeState(page), 'waiting');
  await holder.close();
  await firstFrame(page);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('installable: no errors for the manifest and the service worker; each file downloaded once; plays offline', async (t) => {
  // A profile of its own: a browser offers no installing in an incognito context.
  const profile = join(out, 'profile');
  rmSync(profile, { recursive: true, force: true });
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VX_CHROMIUM || '/usr/bin/chromium', args: flags, viewport: size,
  });
  t.after(() => context.close());
  // The first visit, over a phone's link: the service worker's copies of the files the page
  // loaded are revalidated (answered 304), never downloaded again.
  const downloads = new Map();
  const count = (request, response) => response.on('finish', () => {
    if (response.statusCode === 200) downloads.set(request.url, (downloads.get(request.url) || 0) + 1);
  });
  server.on('request', count);
  const page = await context.newPage();
  await (await context.newCDPSession(page)).send('Network.emulateNetworkConditions',
    { offline: false, latency: 40, downloadThroughput: 1 << 20, uploadThroughput: 1 << 18 });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 30000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  server.off('request', count);
  assert.ok(downloads.get('/velorix.wasm'), [...downloads.keys()].join(' '));
  assert.deepEqual([...downloads].filter(([, n]) => n > 1), []);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  // An installed app's launcher crops the maskable icon to its own shape; the install offer shows
  // the screenshots, each at its real size.
  const { icons, screenshots } = JSON.parse(manifest.data);
  assert.ok(icons.some((icon) => icon.purpose === 'maskable'), JSON.stringify(icons));
  assert.ok(screenshots.length > 0);
  for (const shot of screenshots) {
    const png = readFileSync(join(site, shot.src));
    assert.equal(shot.sizes, `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, shot.src);
    assert.equal(shot.form_factor, 'narrow');
  }

  // Every file comes from the service worker's cache once the server is gone.
  await page.reload();  // the worker now controls the page
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
  assert.deepEqual(page.errors, []);
});

test('a new build reaches the player through a host that lets browsers keep files for ten minutes', async () => {
  const dir = join(out, 'host');
  rmSync(dir, { recursive: true, force: true });
  cpSync(site, dir, { recursive: true });
  const host = await serve(dir, 0, { cacheControl: 'max-age=600' });
  const address = `http://127.0.0.1:${host.address().port}/`;
  // A new build on the host: its loader says which it is, its worker has a version of its own.
  const publish = (build) => {
    appendFileSync(join(dir, 'velorix.js'), `\nModule.vxBuild = '${build}';\n`);
    const worker = readFileSync(join(dir, 'sw.js'), 'utf8');
    const next = worker.replace(/const CACHE = 'velorix-[^']*';/, `const CACHE = 'velorix-${build}';`);
    assert.notEqual(next, worker);
    writeFileSync(join(dir, 'sw.js'), next);
  };
  const build = (page) => page.evaluate(() => Module.vxBuild || 'first');
  const newWorkerWaits = (page) => page.waitForFunction(
    () => navigator.serviceWorker.getRegistration().then((r) => r && r.waiting !== null), null, { timeout: 20000 });
  const context = await browser.newContext(phone);
  try {
    let page = await open(context, address);
    await page.evaluate(() => navigator.serviceWorker.ready);

    // The page plays the build it started with while the new one's worker waits; the home
    // screen offers it, the advert before it does not.
    publish('second');
    await page.reload();
    await firstFrame(page);
    assert.equal(await build(page), 'first');
    await newWorkerWaits(page);
    const offer = page.locator('#update');
    assert.equal(await offer.isVisible(), false);
    await closeSplashAdvert(page);
    await offer.waitFor({ state: 'visible', timeout: 15000 });
    assert.equal(await offer.textContent(), 'A new version is ready');
    await Promise.all([page.waitForNavigation(), offer.tap()]);
    await firstFrame(page);
    assert.equal(await build(page), 'second');

    // One the player leaves alone starts when the game next starts.
    publish('third');
    await page.reload();
    await firstFrame(page);
    await newWorkerWaits(page);
    await page.close();
    // The browser lets it take over a moment after the last page of the old one went.
    for (const end = Date.now() + 10000; ;) {
      const active = await Promise.all(context.serviceWorkers().map((w) => w.evaluate(
        () => self.serviceWorker.state === 'activated' && CACHE).catch(() => false)));
      if (active.includes('velorix-third')) break;
      assert.ok(Date.now() < end, `the new build's worker never took over: ${active}`);
      await sleep(50);
    }
    page = await open(context, address);
    assert.equal(await build(page), 'third');
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    host.close();
  }
});

test('the loading page: a named progress bar fills as the files arrive; the page zooms, the canvas is named', async () => {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    window.progress = [];
    new MutationObserver((changes) => {
      for (const c of changes) if (c.attributeName === 'aria-valuenow') progress.push(Number(c.target.getAttribute('aria-valuenow')));
    }).observe(document, { subtree: true, attributes: true });
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // A phone's link: a second or so for the files.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.emulateNetworkConditions',
                 { offline: false, latency: 40, downloadThroughput: 1 << 20, uploadThroughput: 1 << 18 });
  await page.goto(url);
  const bar = await page.evaluate(() => {
    const e = document.querySelector('[role=progressbar]');
    return e && { name: e.getAttribute('aria-label'), max: e.getAttribute('aria-valuemax') };
  });
  assert.deepEqual(bar, { name: 'Download of the game', max: '100' });
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 30000 });
  const progress = await page.evaluate(() => window.progress);
  assert.ok(progress.length >= 5, `the bar moved ${progress.length} times: ${progress}`);
  assert.deepEqual(progress, [...progress].sort((a, b) => a - b), 'the bar never goes back');
  assert.equal(progress.at(-1), 100);

  // The page may be zoomed (the canvas takes its own touches), and the canvas has a name.
  const viewport = await page.evaluate(() => document.querySelector('meta[name=viewport]').content);
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
  assert.deepEqual(await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return [canvas.getAttribute('role'), canvas.getAttribute('aria-label'), getComputedStyle(canvas).touchAction];
  }), ['application', 'Velorix', 'none']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the earn screen lists the promotion service\'s games, and after a reload without it, from the cache', async () => {
  const promo = await startPromo();
  const site = await serve(process.env.VX_SITE, 0, { promo: promo.address });
  const context = await browser.newContext(phone);
  try {
    const page = await openEarnScreen(context, `http://127.0.0.1:${site.address().port}/`);
    const earn = await earnScreenWhen(page, listedWithIcons);
    await page.screenshot({ path: join(out, 'earn.png') });
    assert.deepEqual(earn.gameName, ['Prism Drift', 'Orbit Hop', 'Gem Cascade', 'Tile Tumble']);
    // A page never sees an install: every game is a link to its page, with no reward for it, and
    // the chat app's button is hidden.
    assert.deepEqual(earn.entries.map((e) => e.state), ['Open', 'Open', 'Open', 'Open']);
    assert.equal(earn.share.find((b) => b.name === 'Whatsapp')?.active, false);
    assert.match(promo.log(), /POST \/iApp\/AdService\/getGameAd\.php 200 .*appId=com\.velorix\.game/);

    await storedByNow(page);  // the icons
    await promo.stop();
    const asked = [];
    page.on('request', (r) => { if (r.url().startsWith(promo.address)) asked.push(r.url()); });
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
    await closeSplashAdvert(page);
    await tapButton(page, 'EarnButton');
    const again = await earnScreenWhen(page, listedWithIcons);
    assert.deepEqual(again.gameName, earn.gameName);
    assert.deepEqual(asked, []);
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
    await promo.stop();
    site.close();
  }
});

test('the earn screen says why it has no list; sharing copies the message where the sheet is missing or refuses', async () => {
  const site = await serve(process.env.VX_SITE, 0, { promo: `http://127.0.0.1:${await closedPort()}` });
  const address = `http://127.0.0.1:${site.address().port}/`;
  const withClipboard = { ...phone, permissions: ['clipboard-read', 'clipboard-write'] };
  const plain = await browser.newContext(withClipboard);
  const withSheet = await browser.newContext(withClipboard);
  // The message links to the stores and to the game in a browser (the build's placeholder address).
  const message = /#Velorix[^]*Android :\n[^]*IOS :\n[^]*In your browser :\nhttps:\/\/velorix\.example\/play\/$/;
  // The message lands in the clipboard and a toast says so. (The browser's clipboard can outlive
  // a page: it starts with something else. The toast's console line may come a moment after the
  // clipboard has the message; waits are long, as on two cores a frame can take a good part of a
  // second.)
  const copiedOnTap = async (page) => {
    const said = [];
    page.on('console', (m) => said.push(m.text()));
    await page.evaluate(() => navigator.clipboard.writeText('untouched'));
    await tapButton(page, 'General');
    await page.waitForFunction(() => navigator.clipboard.readText().then((t) => t.includes('#Velorix')), null,
                               { timeout: 15000 });
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), message);
    const toast = (line) => line.endsWith('feedback to the player: Link copied to the clipboard');
    for (const end = Date.now() + 15000; !said.some(toast) && Date.now() < end;) await new Promise((r) => setTimeout(r, 50));
    assert.ok(said.some(toast), said.join('\n'));
  };
  try {
    let page = await openEarnScreen(plain, address);
    const earn = await earnScreenWhen(page, (e) => e.state !== 'Loading');
    assert.equal(earn.state, 'Empty');
    assert.deepEqual(earn.entries, []);
    assert.equal(earn.loader, false);
    assert.equal(earn.reason, 'Could not reach the games list');
    await page.screenshot({ path: join(out, 'earn-unreachable.png') });
    // This browser has no share sheet.
    await copiedOnTap(page);
    assert.deepEqual(page.errors, []);

    // A browser whose sheet refuses the first time (as one does without a fresh tap) and takes
    // the second: the clipboard, then the sheet, with the clipboard left alone.
    await withSheet.addInitScript(() => {
      let asked = 0;
      navigator.share = (data) => {
        if (++asked === 1) return Promise.reject(new DOMException('Not now', 'NotAllowedError'));
        window.shared = data;
        return Promise.resolve();
      };
    });
    page = await openEarnScreen(withSheet, address);
    await earnScreenWhen(page, (e) => e.state === 'Empty');
    await copiedOnTap(page);
    await page.evaluate(() => navigator.clipboard.writeText('untouched'));
    await tapButton(page, 'General');
    await page.waitForFunction(() => window.shared, null, { timeout: 15000 });
    assert.match((await page.evaluate(() => window.shared)).text, message);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'untouched');

    // Offline, the screen says so.
    await tapButton(page, 'CloseButton');
    await page.waitForTimeout(500);
    if (await page.evaluate(() => Module.ccall('velorix_advert_showing', 'number', [], []))) await closeAdvert(page);
    await withSheet.setOffline(true);
    await tapButton(page, 'EarnButton');
    const offline = await earnScreenWhen(page, (e) => e.state !== 'Loading');
    assert.equal(offline.reason, 'No connection');
    await page.screenshot({ path: join(out, 'earn-offline.png') });
    assert.deepEqual(page.errors, []);
  } finally {
    await plain.close();
    await withSheet.close();
    site.close();
  }
});

test('a host\'s config.json that is broken or names no web address: a clear message, and the game plays', async () => {
  const cases = [
    { config: '{"promotionService": ', said: /^velorix: config\.json unusable \(.*\); built-in settings apply$/ },
    { config: '{"promotionService": "javascript:alert(1)"}',
      said: /config\.json: promotionService "javascript:alert\(1\)" is not an http or https address; the built-in one stays/ },
  ];
  for (const { config, said } of cases) {
    const site = await serve(process.env.VX_SITE, 0, { config });
    const context = await browser.newContext(phone);
    const lines = [];
    context.on('console', (m) => lines.push(m.text()));
    try {
      const page = await open(context, `http://127.0.0.1:${site.address().port}/`);
      await closeSplashAdvert(page);
      assert.ok(lines.some((line) => said.test(line)), `${config}:\n${lines.join('\n')}`);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
      site.close();
    }
  }
});

// The fetch client's page (fetch_check.cpp) and the routes it fetches, on one loopback origin.
// closed counts the requests whose connection the client closed before their answer ended, never
// the requests that reached the route that never answers.
async function fetchRoutes() {
  const routes = { closed: 0, never: 0 };
  const file = (name, type) => (req, res) =>
    res.writeHead(200, { 'Content-Type': type }).end(readFileSync(join(process.env.VX_FETCH_CHECK, name)));
  const handlers = {
    '/': (req, res) => res.writeHead(200, { 'Content-Type': 'text/html' })
      .end('<script>var Module = { postRun: [() => { window.checkReady = true; }] };</script>' +
           '<script src="fetch_check.js"></script>'),
    '/fetch_check.js': file('fetch_check.js', 'text/javascript'),
    '/fetch_check.wasm': file('fetch_check.wasm', 'application/wasm'),
    '/form': async (req, res) => {
      let body = '';
      for await (const part of req) body += part;
      res.end(`type=${req.headers['content-type']}\nbody=${body}`);
    },
    '/missing': (req, res) => res.writeHead(404).end('no such page'),
    '/fine': (req, res) => res.end('fine'),
    '/redirect': (req, res) => res.writeHead(302, { Location: new URL(req.url, 'http://x').searchParams.get('to') }).end(),
    '/moved': (req, res) => res.writeHead(307, { Location: '/form' }).end(),
    '/never': () => { routes.never++; },
    '/slow': (req, res) => {
      res.writeHead(200);
      const drip = setInterval(() => res.write('a'), 50);
      res.on('close', () => clearInterval(drip));
    },
    '/big': (req, res) => res.writeHead(200, { 'Content-Length': 1001 }).end('x'.repeat(1001)),
    '/endless': (req, res) => {
      res.writeHead(200);
      const chunk = Buffer.alloc(64 * 1024, 'y');
      const pour = () => { while (!res.destroyed && res.write(chunk)); };
      res.on('drain', pour);
      pour();
    },
  };
  const server = createHttpServer((req, res) => {
    res.on('close', () => { if (!res.writableFinished) routes.closed++; });
    (handlers[new URL(req.url, 'http://x').pathname] || ((q, r) => r.writeHead(404).end()))(req, res);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  routes.url = `http://127.0.0.1:${server.address().port}`;
  routes.close = () => { server.closeAllConnections(); server.close(); };
  return routes;
}

// In the page: starts a transfer and steps frames until it is done (or 8 s passed).
const transfer = (page, { method = 'GET', url, body = '', limits = [2, 3, 1 << 20] }) =>
  page.evaluate(async ({ method, url, body, limits }) => {
    const i = Module.ccall('check_start', 'number', ['string', 'string', 'string', 'number', 'number', 'number'],
                           [method, url, body, ...limits]);
    const read = () => JSON.parse(Module.ccall('check_transfer', 'string', ['number'], [i]));
    const giveUp = performance.now() + 8000;
    while (!read().done && performance.now() < giveUp) {
      Module.ccall('check_step', null, [], []);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    return read();
  }, { method, url, body, limits });
// The fetch client's page, ready; page.errors collects what it throws.
async function openFetchCheck(routes) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(routes.url + '/');
  await page.waitForFunction(() => window.checkReady, null, { timeout: 20000 });
  return page;
}
const clientState = (page) => page.evaluate(() => JSON.parse(Module.ccall('check_client', 'string', [], [])));
const fetchesLeft = (page) => page.evaluate(() => [...(Module.vxFetches || new Map()).values()]
  .reduce((n, fetches) => n + fetches.size, 0));

test('the fetch client: responses, and every failure a transport error with nothing left running', async () => {
  const routes = await fetchRoutes();
  const page = await openFetchCheck(routes);
  try {
    const cap = 1 << 20;
    const cases = [
      { path: '/form', method: 'POST', body: 'appId=a+b',
        status: 200, answer: 'type=application/x-www-form-urlencoded; charset=UTF-8\nbody=appId=a+b' },
      { path: '/missing', status: 404, answer: 'no such page' },
      { path: '/redirect?to=/fine', status: 200, answer: 'fine' },
      { path: '/moved', method: 'POST', body: 'appId=a', error: /./ },
      { path: `/redirect?to=${routes.url.replace('127.0.0.1', 'localhost')}/fine`, error: /./ },
      { path: '/never', limits: [0.3, 3, cap], error: 'no response within 0.3 s' },
      { path: '/slow', limits: [2, 0.5, cap], error: 'not done within 0.5 s' },
      { path: '/big', limits: [2, 3, 1000], error: 'body over the limit of 1000 bytes' },
      { path: '/endless', limits: [2, 3, 100000], error: 'body over the limit of 100000 bytes' },
      { url: 'ftp://127.0.0.1/file', error: /^unsupported scheme/ },
      { url: `http://127.0.0.1:${await closedPort()}/`, error: /./ },
    ];
    for (const c of cases) {
      const got = await transfer(page, { ...c, url: c.url || routes.url + c.path });
      const what = c.path || c.url;
      assert.equal(got.done, true, what);
      if (c.error) {
        assert.match(got.error, c.error instanceof RegExp ? c.error : new RegExp(`^${c.error}$`), what);
        assert.equal(got.status, 0, what);
      } else {
        assert.deepEqual([got.status, got.body, got.error], [c.status, c.answer, ''], what);
      }
    }
    assert.deepEqual(await clientState(page), { running: 0, waiting: false });
    assert.equal(await fetchesLeft(page), 0);
    assert.ok(routes.closed >= 3, `connections closed early: ${routes.closed}`);  // never, slow, endless
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
    routes.close();
  }
});

test('the fetch client: an answer waits for the next frame; cancelled and abandoned fetches end at once', async () => {
  const routes = await fetchRoutes();
  const page = await openFetchCheck(routes);
  try {
    const start = (path) => page.evaluate((url) => Module.ccall('check_start', 'number',
      ['string', 'string', 'string', 'number', 'number', 'number'], ['GET', url, '', 5, 5, 1 << 20]), routes.url + path);
    const read = (i) => page.evaluate((n) => JSON.parse(Module.ccall('check_transfer', 'string', ['number'], [n])), i);
    const step = () => page.evaluate(() => Module.ccall('check_step', null, [], []));

    // The answer is in, but the game sees it only in the next frame's input step.
    const fine = await start('/fine');
    await page.waitForFunction(() => JSON.parse(Module.ccall('check_client', 'string', [], [])).waiting);
    assert.equal((await read(fine)).done, false);
    await step();
    assert.deepEqual(await read(fine), { done: true, status: 200, body: 'fine', error: '' });

    const atServer = routes.never;
    const cancelled = await start('/never');
    const abandoned = await start('/never');
    for (const end = Date.now() + 5000; routes.never < atServer + 2 && Date.now() < end;)
      await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(routes.never, atServer + 2, 'both requests are at the server');
    await page.evaluate(([c, a]) => {
      Module.ccall('check_cancel', null, ['number'], [c]);
      Module.ccall('check_abandon', null, ['number'], [a]);
    }, [cancelled, abandoned]);
    assert.deepEqual(await read(cancelled), { done: true, status: 0, body: '', error: 'cancelled' });
    assert.equal(await read(abandoned), null);
    assert.deepEqual(await clientState(page), { running: 0, waiting: false });
    assert.equal(await fetchesLeft(page), 0);
    const giveUp = Date.now() + 5000;
    while (routes.closed < 2 && Date.now() < giveUp) await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(routes.closed, 2, 'the server saw both connections closed');
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
    routes.close();
  }
});
