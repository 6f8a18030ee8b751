// The measurements of bench/web_phone.sh: node web_phone.mjs SITE LIGHTHOUSE_PROGRAM
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = await import(join(root, 'tests/web/node_modules/playwright-core/index.mjs'));
const { serve } = await import(join(root, 'tests/web/serve.mjs'));
const { emptyPageFramesPerSecond, framesPerSecond } = await import(join(root, 'tests/web/frame_rate.mjs'));
const [site, lighthouse] = process.argv.slice(2);
const chrome = process.env.VX_CHROMIUM || '/usr/bin/chromium';
// Software GL that draws, as in the browser tests.
const flags = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
let sent = 0;
server.on('connection', (socket) => socket.on('close', () => { sent += socket.bytesWritten; }));
const started = (page) => page.waitForFunction(() => window.Module && Module.vxFirstFrame, null, { timeout: 60000 });

// A first visit: the page, then the service worker keeping every file; what the server sent.
{
  const profile = mkdtempSync(join(tmpdir(), 'velorix-bench-'));
  const context = await chromium.launchPersistentContext(profile, { executablePath: chrome, args: flags, ...phone });
  const page = await context.newPage();
  sent = 0;
  await page.goto(url);
  await started(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.close();
  server.closeAllConnections();
  await new Promise((resolve) => setTimeout(resolve, 200));
  console.log(`first visit: ${(sent / 1024).toFixed(0)} KiB sent, the service worker's copies included`);
  rmSync(profile, { recursive: true, force: true });
}

// The start's main-thread tasks over 50 ms, each in a fresh browser (whose first WebGL context
// costs the most).
for (let run = 1; run <= 3; run++) {
  const browser = await chromium.launch({ executablePath: chrome, args: flags });
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) longTasks.push(Math.round(e.duration)); })
      .observe({ type: 'longtask', buffered: true });
  });
  const page = await context.newPage();
  await page.goto(url);
  await started(page);
  await page.waitForTimeout(2000);
  const [tasks, first] = await page.evaluate(() => [longTasks, Module.vxFirstFrame]);
  console.log(`start ${run}: first frame at ${first.toFixed(0)} ms, longest task ${Math.max(0, ...tasks)} ms ` +
              `(tasks over 50 ms: ${tasks.join(', ') || 'none'})`);
  await browser.close();
}

// Frames a second over three seconds at DPR 3: an empty WebGL2 page, then a run of the demo once
// its resolution has settled.
{
  const browser = await chromium.launch({ executablePath: chrome, args: flags });
  const context = await browser.newContext(phone);
  const emptyFps = await emptyPageFramesPerSecond(context, 3);
  const game = await context.newPage();
  await game.goto(url + '?autoplay&seed=1');
  await started(game);
  // A run under way, then until the resolution stands still for a measurement (or twenty seconds).
  await game.waitForTimeout(4000);
  let gameFps = 0, width = 0;
  for (const end = Date.now() + 20000; Date.now() < end;) {
    width = await game.evaluate(() => document.getElementById('canvas').width);
    gameFps = await framesPerSecond(game, 3);
    if (width === await game.evaluate(() => document.getElementById('canvas').width)) break;
  }
  console.log(`frames a second at DPR 3: empty WebGL2 page ${emptyFps.toFixed(1)}, a run ${gameFps.toFixed(1)} ` +
              `(canvas ${width} pixels wide for a screen of ${390 * 3})`);
  await browser.close();
}

// Lighthouse, mobile (its default: a mid-range phone on slow 4G, simulated), twice.
for (let run = 1; run <= 2; run++) {
  const out = mkdtempSync(join(tmpdir(), 'velorix-lighthouse-'));
  // Asynchronously: this process serves the site meanwhile.
  await promisify(execFile)(lighthouse, [url, '--quiet', `--chrome-flags=${flags.join(' ')}`,
    '--only-categories=performance,accessibility,best-practices,pwa', '--output=json', `--output-path=${join(out, 'report.json')}`],
  { env: { ...process.env, CHROME_PATH: chrome } });
  const report = JSON.parse(readFileSync(join(out, 'report.json'), 'utf8'));
  rmSync(out, { recursive: true, force: true });
  const score = (id) => Math.round(report.categories[id].score * 100);
  const metric = (id) => report.audits[id].displayValue;
  const failing = Object.values(report.categories).flatMap((c) => c.auditRefs)
    .filter((ref) => ref.weight > 0 && report.audits[ref.id].score !== null && report.audits[ref.id].score < 0.9)
    .map((ref) => ref.id);
  console.log(`Lighthouse ${report.lighthouseVersion} mobile ${run}: Performance ${score('performance')}, ` +
              `Accessibility ${score('accessibility')}, Best Practices ${score('best-practices')}, PWA ${score('pwa')}; ` +
              `FCP ${metric('first-contentful-paint')}, LCP ${metric('largest-contentful-paint')}, ` +
              `TBT ${metric('total-blocking-time')}, SI ${metric('speed-index')}, CLS ${metric('cumulative-layout-shift')}` +
              (failing.length ? `; below 0.9: ${failing.join(', ')}` : ''));
}
server.close();
