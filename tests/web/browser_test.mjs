// The web build played in Debian's chromium, headless, as a player on a phone would play it:
// touch taps on the canvas, a reload, a killed tab.
//   node --test browser_test.mjs   with VX_SITE (the built site), VX_SCREENSHOT_CHECK (the native
//   screenshot_check, for the replay) and VX_OUT (a folder for screenshots)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const site = process.env.VX_SITE;
const out = process.env.VX_OUT || '.';
const size = { width: 540, height: 960 };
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

async function open(context, address = url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(address);
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
  return page;
}

// The page's hooks for scripts (src/app/web_main.cpp).
const gems = (page) => page.evaluate(() => Module.ccall('velorix_gems', 'number', [], []));
const buttonRect = (page, name) =>
  page.evaluate((n) => Module.ccall('velorix_button_rect', 'string', ['string'], [n]), name);

// The centre of a button of the layout, in the page's CSS pixels (the layout's are canvas pixels
// from the bottom left).
async function buttonCentre(page, name) {
  await page.waitForFunction((n) => Module.ccall('velorix_button_rect', 'string', ['string'], [n]) !== '', name,
                             { timeout: 15000 });
  const [x, y, w, h] = (await buttonRect(page, name)).split(' ').map(Number);
  const ratio = await page.evaluate(() => document.getElementById('canvas').height / innerHeight);
  const canvasHeight = await page.evaluate(() => document.getElementById('canvas').height);
  return { x: (x + w / 2) / ratio, y: (canvasHeight - y - h / 2) / ratio };
}

// The advert's close cross, where the renderer puts it: a square of 11 % of the width, its
// corner 1.3 of its sides in from the top right.
function advertCross() {
  const side = Math.round(size.width * 0.11);
  return { x: size.width - side * 1.3 + side / 2, y: side * 0.3 + side / 2 };
}

test('a run played with taps: splash advert, PLAY, a tap on the left half', async () => {
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  const page = await open(context);
  const firstFrame = await page.evaluate(() => Module.vxFirstFrame);
  console.log(`first frame drawn ${firstFrame.toFixed(0)} ms after navigation`);

  // The splash's interstitial comes up; a tap on its cross closes it.
  await page.waitForFunction(() => Module.ccall('velorix_advert_showing', 'number', [], []) === 1, null,
                             { timeout: 15000 });
  await page.screenshot({ path: join(out, 'advert.png') });
  const cross = advertCross();
  await page.touchscreen.tap(cross.x, cross.y);
  await page.waitForFunction(() => Module.ccall('velorix_advert_showing', 'number', [], []) === 0, null,
                             { timeout: 5000 });

  // PLAY starts a run: the pause button appears.
  const play = await buttonCentre(page, 'StartButton');
  await page.touchscreen.tap(play.x, play.y);
  await buttonCentre(page, 'PauseButton');
  await page.waitForTimeout(500);
  await page.touchscreen.tap(size.width * 0.25, size.height * 0.7);
  await page.waitForTimeout(450);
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

test('gems survive a reload and a killed tab', async () => {
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1, hasTouch: true });
  // The demo plays and collects gems by itself.
  let page = await open(context, url + '?autoplay');
  await page.waitForFunction(() => Module.ccall('velorix_gems', 'number', [], []) > 0, null, { timeout: 60000 });
  const earned = await gems(page);
  await page.waitForTimeout(1000);  // a write is in the browser's storage within a second
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
  const afterReload = await gems(page);
  assert.ok(afterReload >= earned, `gems after the reload: ${afterReload}, earned before it: ${earned}`);

  // A tab that dies runs no more code: what was written a second before it is kept all the same.
  await page.waitForFunction((n) => Module.ccall('velorix_gems', 'number', [], []) > n, afterReload,
                             { timeout: 60000 });
  const beforeCrash = await gems(page);
  await page.waitForTimeout(1000);
  const cdp = await context.newCDPSession(page);
  cdp.send('Page.crash').catch(() => {});
  await page.waitForEvent('crash', { timeout: 5000 }).catch(() => {});
  page = await open(context);
  const afterCrash = await gems(page);
  assert.ok(afterCrash >= beforeCrash, `gems after the crash: ${afterCrash}, a second before it: ${beforeCrash}`);
  await context.close();
});

test('installable: no errors for the manifest and the service worker; plays offline', async () => {
  // A profile of its own: a browser offers no installing in an incognito context.
  const profile = join(out, 'profile');
  rmSync(profile, { recursive: true, force: true });
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VX_CHROMIUM || '/usr/bin/chromium', args: flags, viewport: size,
  });
  const page = await open(context);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);

  // Every file comes from the service worker's cache once the server is gone.
  await page.reload();  // the worker now controls the page
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 20000 });
  assert.deepEqual(page.errors, []);
  await context.close();
});
