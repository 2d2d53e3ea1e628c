// Screenshots of the page on a phone (upright and turned), a tablet and a 1920 × 1080
// desktop, each at the factor it fits, in headless Chromium; and of the game installed
// as a web app, its own window on an X display (Xvfb, openbox), taken with ImageMagick.
//   node tests/web/device_screenshots.mjs [OUTPUT_FOLDER]   (default: build-web/screenshots)
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { findChromium, kChromiumArgs } from './engines.mjs';
import { launchBrowser, missingForBrowserTests, serveSite, sourceDir } from './harness.mjs';

const out = path.resolve(process.argv[2] || path.join(sourceDir, 'build-web/screenshots'));
const missing = missingForBrowserTests();
if (missing) {
    console.error(missing);
    process.exit(1);
}
fs.mkdirSync(out, { recursive: true });
const site = await serveSite();
const main = '[data-form=Form1]';

// The setup screen after the splash, then a deal: the car on a phone, the classic board
// elsewhere, a few moves made.
async function play(page, press, board)
{
    await page.clock.runFor(6000);
    await page.locator(`${main} [data-name=Panel1]`).waitFor({ state: 'hidden' });
    const item = (name, text) => page.locator(`${main} [data-name=${name}] label.radio`).filter({ hasText: text });
    await press(item('rgtype', board === 'car' ? 'Графические' : 'Классические'));
    await press(item('rgchoice', 'Вручную'));
    await press(page.locator(`${main} [data-name=BitBtn1]`));
    const cell = (k) => page.locator(`${main} [data-name=${board === 'car' ? 'Image' : 'b'}${k}]`);
    for (const k of [12, 11, 7])
        await press(cell(k));
}

const browser = await launchBrowser();
const devices = [
    ['phone-portrait', { width: 390, height: 844 }, 3, true, 'car'],
    ['phone-landscape', { width: 844, height: 390 }, 3, true, 'car'],
    ['tablet', { width: 1024, height: 1366 }, 2, true, 'classic'],
    ['desktop-1920x1080', { width: 1920, height: 1080 }, 1, false, 'classic'],
];
for (const [name, viewport, ratio, touch, board] of devices) {
    const { context, page } = await browser.newPage({ viewport, deviceScaleFactor: ratio, touch });
    await page.clock.install();
    await page.goto(site.url);
    await page.locator('body[data-state=running]').waitFor({ state: 'attached' });
    await play(page, (l) => (touch ? l.tap() : l.click()), board);
    await page.screenshot({ path: path.join(out, `${name}.png`) });
    await context.close();
}
await browser.close();

// The installed app: Chromium on an X display of its own installs the site as a web app
// (its manifest) and opens it in the app's own window.
const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
const display = await new Promise((resolve) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
        text += d;
        if (text.includes('\n'))
            resolve(`:${text.trim()}`);
    });
});
const env = { ...process.env, DISPLAY: display, LANGUAGE: 'ru', LANG: 'ru_RU.UTF-8' };
const wm = spawn('openbox', [], { env, stdio: 'ignore' });
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sdv-app-'));
try {
    const { chromium } = await import('playwright-core');
    const app = await chromium.launchPersistentContext(profile, { executablePath: findChromium(), headless: false, env,
        args: [...kChromiumArgs, '--lang=ru', '--disable-features=Translate', '--window-size=900,700'], viewport: null, locale: 'ru-RU' });
    const page = app.pages()[0] || await app.newPage();
    await page.goto(site.url);
    await page.locator('body[data-state=running]').waitFor({ state: 'attached' });
    const cdp = await app.browser()?.newBrowserCDPSession?.() ?? await app.newCDPSession(page);
    const manifestId = new URL('./', site.url).href;
    await cdp.send('PWA.install', { manifestId, installUrlOrBundleUrl: site.url });
    await cdp.send('PWA.changeAppUserSettings', { manifestId, displayMode: 'standalone' }).catch((e) => console.log(e.message));
    const opened = app.waitForEvent('page');
    const { targetId } = await cdp.send('PWA.launch', { manifestId });
    const window = await opened;
    console.log('launched', targetId, app.pages().length);
    await page.close();
    await window.locator('body[data-state=running]').waitFor({ state: 'attached' });
    await new Promise((r) => setTimeout(r, 7000));  // the splash, on the app's own clock
    execFileSync('import', ['-window', 'root', path.join(out, 'installed-app.png')], { env });
    await app.close();
} finally {
    wm.kill();
    xvfb.kill();
    fs.rmSync(profile, { recursive: true, force: true });
    await site.close();
}
