// The page as an installable web app: its manifest and icons; and its service worker,
// which keeps the site for play without the network and gives way to a new build, the
// player's own set kept. Plays a copy of the site, which the update test changes and
// writes the service worker for again as the build does. Exits 77 (skipped) where the
// browser build or chromium is missing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { launchBrowser, missingForBrowserTests, serveSite, siteDir, sourceDir } from './harness.mjs';

const missing = missingForBrowserTests();
if (missing) {
    console.log(`Skipped: ${missing}`);
    process.exit(77);
}

const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'sdv-site-'));
fs.cpSync(siteDir(), copy, { recursive: true });

let browser;
let site;

before(async () => {
    site = await serveSite(copy);
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    await site?.close();
    fs.rmSync(copy, { recursive: true, force: true });
});

// A PNG's width, height and RGBA rows (8-bit RGBA, not interlaced: what the build writes).
function readPng(bytes)
{
    assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
    let at = 8;
    let header = null;
    const data = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const kind = bytes.subarray(at + 4, at + 8).toString('latin1');
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR')
            header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
        if (kind === 'IDAT')
            data.push(body);
        at += 12 + length;
    }
    assert.deepEqual([header.depth, header.colour], [8, 6]);
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = 4 * header.width + 1;
    const pixel = (x, y) => [...raw.subarray(y * stride + 1 + 4 * x, y * stride + 5 + 4 * x)];
    return { ...header, pixel };
}

// The 16-pixel icon image and its mask as [r, g, b, a] by pixel: the BMPs of assets/.
function sourceIcon()
{
    const read = (name) => {
        const b = fs.readFileSync(path.join(sourceDir, 'assets', name));
        const offset = b.readUInt32LE(10);
        const bits = b.readUInt16LE(28);
        const palette = (i) => [b[54 + 4 * i + 2], b[54 + 4 * i + 1], b[54 + 4 * i]];
        const stride = Math.ceil((16 * bits) / 32) * 4;
        return (x, y) => {
            const row = offset + stride * (15 - y);
            const index = (b[row + Math.floor((x * bits) / 8)] >> (8 - bits - ((x * bits) % 8))) & ((1 << bits) - 1);
            return palette(index);
        };
    };
    const image = read('icon16.bmp');
    const mask = read('icon16_mask.bmp');
    return (x, y) => (mask(x, y)[0] > 127 ? [0, 0, 0, 0] : [...image(x, y), 255]);
}

test('the manifest names the game, opens it standalone in the page\'s colours, with icons of 192 and 512 pixels drawn from the 16-pixel one', () => {
    const html = fs.readFileSync(path.join(copy, 'index.html'), 'utf8');
    assert.match(html, /<link rel="manifest" href="manifest.webmanifest">/);
    const manifest = JSON.parse(fs.readFileSync(path.join(copy, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Сдвигайки');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.start_url, './');
    const style = fs.readFileSync(path.join(copy, 'style.css'), 'utf8');
    assert.match(style, new RegExp(`body \\{ background: ${manifest.background_color};`));
    assert.match(html, new RegExp(`<meta name="theme-color" content="${manifest.theme_color}">`));
    const source = sourceIcon();
    assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
    for (const icon of manifest.icons) {
        const png = readPng(fs.readFileSync(path.join(copy, icon.src)));
        const size = Number(icon.sizes.split('x')[0]);
        assert.deepEqual([png.width, png.height, icon.type], [size, size, 'image/png']);
        // Every pixel is its source pixel's, the squares 12 or 32 across.
        const factor = size / 16;
        for (let y = 0; y < size; ++y)
            for (let x = 0; x < size; ++x)
                assert.deepEqual(png.pixel(x, y), source(Math.floor(x / factor), Math.floor(y / factor)), `${icon.src} at ${x}, ${y}`);
    }
});

// The modules page.js reaches through its imports, as paths in the site.
function reachedModules(site)
{
    const reached = new Set();
    const visit = (name) => {
        if (reached.has(name))
            return;
        reached.add(name);
        const text = fs.readFileSync(path.join(site, name), 'utf8');
        for (const m of text.matchAll(/^\s*(?:import|export)\b[^'"]*?(?:from\s*)?['"](\.{1,2}\/[^'"]+)['"]/gm))
            visit(path.posix.normalize(path.posix.join(path.posix.dirname(name), m[1])));
    };
    visit('page.js');
    return reached;
}

test('the page\'s head names every module the page imports, and the program, so that none waits for another\'s imports', () => {
    const html = fs.readFileSync(path.join(copy, 'index.html'), 'utf8');
    const named = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
    const reached = reachedModules(copy);
    assert.ok(reached.size > 10, `page.js imports its modules (${[...reached]})`);
    assert.deepEqual([...named].sort(), [...reached].sort());
    assert.match(html, /<link rel="preload" href="sdvigayki.js" as="script">/);
    // Each module in the service worker's list too, so that the page starts offline.
    const sw = fs.readFileSync(path.join(copy, 'sw.js'), 'utf8');
    const files = JSON.parse(sw.match(/^const FILES = (\[.*\]);$/m)[1]);
    assert.deepEqual(named.filter((n) => !files.includes(n)), []);
});

const main = '[data-form=Form1]';

async function start(page, { clock = true } = {})
{
    await page.locator('body[data-state=running]').waitFor({ state: 'attached' });
    if (clock)
        await page.clock.runFor(6000);  // the splash's eleven ticks
    await page.locator(`${main} [data-name=Panel1]`).waitFor({ state: 'hidden' });
}

async function playHandDeal(page)
{
    const item = (name, text) => page.locator(`${main} [data-name=${name}] label.radio`).filter({ hasText: text });
    await item('rgtype', 'Классические').click();
    await item('rgchoice', 'Вручную').click();
    await page.locator(`${main} [data-name=BitBtn1]`).click();
    await page.locator(`${main} [data-name=b12]`).click();
    await page.locator(`${main} [data-name=Button2]`).click();
    await page.locator(`${main} [data-name=b16]`).click();
    assert.equal(await page.locator(`${main} [data-name=Label1]`).textContent(), 'Поздравляю!');
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

async function until(condition)
{
    for (let i = 0; i < 200; ++i) {
        if (await condition())
            return;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error(`not so after 10 s: ${condition}`);
}
const workerCache = () => /^const CACHE = '([^']+)';$/m.exec(fs.readFileSync(path.join(copy, 'sw.js'), 'utf8'))[1];

test('played without the network once loaded, then a new build replaces the old one, the own set kept', async () => {
    const { context, page } = await browser.newPage({ serviceWorkers: true });
    try {
        await page.clock.install();
        await page.goto(site.url);
        await start(page);
        await page.evaluate(() => navigator.serviceWorker.ready);
        const first = workerCache();
        assert.deepEqual(await cacheNames(page), [first]);
        // The player's own set, in IndexedDB.
        await page.evaluate(async () => {
            const canvas = new OffscreenCanvas(64, 64);
            canvas.getContext('2d').fillRect(0, 0, 32, 32);
            const blob = await canvas.convertToBlob({ type: 'image/png' });
            const input = document.getElementById('custom-file');
            const files = new DataTransfer();
            files.items.add(new File([blob], 'photo.png', { type: 'image/png' }));
            input.files = files.files;
            input.dispatchEvent(new Event('change'));
        });
        await page.locator('#custom-status').filter({ hasText: /./ }).waitFor();
        assert.equal(await page.locator('#custom-status').getAttribute('data-refused'), null);

        site.down(true);
        await context.setOffline(true);
        await page.reload();
        await start(page);
        await playHandDeal(page);

        site.down(false);
        await context.setOffline(false);
        const index = path.join(copy, 'index.html');
        fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="sdv-build" content="2">'));
        execFileSync('python3', [path.join(sourceDir, 'generators/make_service_worker.py'), path.join(sourceDir, 'platform/web/site/sw.js'), copy]);
        const second = workerCache();
        assert.notEqual(second, first);
        await page.reload();
        await start(page);
        assert.equal(await page.locator('meta[name=sdv-build]').count(), 1, 'the new build');
        // The new build's worker takes over in the background; the old cache goes.
        await until(async () => JSON.stringify(await cacheNames(page)) === JSON.stringify([second]));
        // The set is still the player's: "Пользователя" deals without a report.
        const item = (name, text) => page.locator(`${main} [data-name=${name}] label.radio`).filter({ hasText: text });
        await item('rgtype', 'Графические').click();
        await item('rgbmp', 'Пользователя').click();
        await page.locator(`${main} [data-name=BitBtn1]`).click();
        assert.equal(await page.locator('[role=dialog][aria-modal=true]').count(), 0, 'no report of a missing piece');
        // And the new build is what plays offline now.
        site.down(true);
        await context.setOffline(true);
        await page.reload();
        await start(page);
        assert.equal(await page.locator('meta[name=sdv-build]').count(), 1, 'the new build, offline');
    } finally {
        site.down(false);
        await context.close();
    }
});
