// The page in headless Chromium, served from 127.0.0.1: navigation to the main window
// drawn, and a click on a cell to the frame that shows the move. Run by hand, never as a
// test:
//   node bench/web_paint.mjs [-n ROUNDS] [-c CLICKS] [SITE]   (default: build-web/site)
// Headless Chromium draws at 60 Hz, so a click waits up to 16.7 ms for its frame; the
// page's own work for a click is the handler (click to the board's elements changed)
// and the frame that draws it (its style, layout and paint on the page's thread), and is
// printed beside the time to that frame. Each figure is taken twice: with Chromium's frame
// pacing off and on (--disable-frame-rate-limit, --disable-gpu-vsync).
import path from 'node:path';
import { launchBrowser, serveSite, siteDir } from '../tests/web/harness.mjs';

const args = process.argv.slice(2);
const option = (flag, fallback) => {
    const at = args.indexOf(flag);
    if (at < 0)
        return fallback;
    const value = Number(args[at + 1]);
    args.splice(at, 2);
    return value;
};
const rounds = option('-n', 20);
const clicks = option('-c', 40);
const site = await serveSite(path.resolve(args[0] || siteDir()));

// In the page before its scripts: the time the main window's element is first shown and
// the end of the frame that draws it; each pointerdown's time and the end of the frame
// that draws its move (a task posted from requestAnimationFrame runs after that frame's
// paint has been handed on).
function instrument()
{
    // done(end of the frame, start of its animation-frame callbacks)
    const afterFrame = (done) => requestAnimationFrame(() => {
        const frameStart = performance.now();
        const c = new MessageChannel();
        c.port1.onmessage = () => done(performance.now(), frameStart);
        c.port2.postMessage(0);
    });
    window.__bench = { shown: 0, drawn: 0, clicks: [] };
    const watch = new MutationObserver(() => {
        const form = document.querySelector('[data-form=Form1]');
        if (!window.__bench.shown && form && !form.hidden && document.body.dataset.state === 'running') {
            window.__bench.shown = performance.now();
            afterFrame((t) => { window.__bench.drawn = t; });
        }
    });
    addEventListener('DOMContentLoaded', () => watch.observe(document.body, { subtree: true, childList: true, attributes: true }));
    addEventListener('pointerdown', (e) => {
        const click = { down: e.timeStamp, changed: 0, drawn: 0 };
        window.__bench.clicks.push(click);
        const board = new MutationObserver(() => {
            board.disconnect();
            click.changed = performance.now();
            afterFrame((t, frameStart) => { click.drawn = t; click.frame = t - frameStart; });
        });
        board.observe(document.querySelector('[data-form=Form1] [data-client]'), { subtree: true, childList: true, characterData: true, attributes: true });
    }, true);
}

function summary(values)
{
    const v = [...values].sort((a, b) => a - b);
    const median = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
    const f = (x) => (x < 10 ? x.toFixed(2) : x.toFixed(1));
    return `${f(median)} [${f(v[0])}–${f(v.at(-1))}]`;
}

async function measure(unpaced)
{
    const browser = await launchBrowser({ extraArgs: unpaced ? ['--disable-frame-rate-limit', '--disable-gpu-vsync'] : [] });
    const firstPaint = [];
    const shown = [];
    for (let round = 0; round < rounds + 1; ++round) {
        const { context, page } = await browser.newPage({ bypassCSP: true });
        await page.addInitScript(instrument);
        await page.goto(site.url);
        await page.waitForFunction(() => window.__bench.drawn > 0, null, { timeout: 10000 });
        const b = await page.evaluate(() => window.__bench);
        if (round > 0) {  // the first one warms the browser's caches, as a returning player's has
            firstPaint.push(b.drawn);
            shown.push(b.shown);
        }
        await context.close();
    }

    const { context, page } = await browser.newPage({ bypassCSP: true });
    await page.addInitScript(instrument);
    await page.goto(site.url);
    // The splash's 5.5 s on the page's own clock: a faked one would coarsen its times.
    await page.locator('[data-form=Form1] [data-name=Panel1]').waitFor({ state: 'hidden', timeout: 10000 });
    const choose = (name, item) => page.locator(`[data-form=Form1] [data-name=${name}] label.radio`).filter({ hasText: item }).click();
    await choose('rgtype', 'Классические');
    await choose('rgchoice', 'Вручную');
    await page.locator('[data-form=Form1] [data-name=BitBtn1]').click();
    await page.keyboard.press('F3');  // silent, as the desktop figures were taken
    // Back and forth between cells 12 and 16 (cell k at 15 + 52 × column, 15 + 52 × row,
    // 50 pixels square): each click moves a tile.
    const client = await page.locator('[data-form=Form1] [data-client]').boundingBox();
    const cell = (k) => ({ x: client.x + 15 + 52 * ((k - 1) % 4), y: client.y + 15 + 52 * Math.floor((k - 1) / 4), width: 50, height: 50 });
    const at = [cell(12), cell(16)];
    await page.evaluate(() => { window.__bench.clicks = []; });
    for (let i = 0; i < clicks; ++i) {
        const b = at[i % 2];
        await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
        await page.waitForFunction((n) => window.__bench.clicks.length === n && window.__bench.clicks.at(-1).drawn > 0, i + 1);
    }
    const c = await page.evaluate(() => window.__bench.clicks);
    await context.close();
    await browser.close();
    return {
        firstPaint,
        shown,
        changed: c.map((x) => x.changed - x.down),
        drawn: c.map((x) => x.drawn - x.down),
        work: c.map((x) => x.changed - x.down + x.frame),
    };
}

const unpaced = await measure(true);
const paced = await measure(false);
await site.close();
console.log(`${rounds} page loads and ${clicks} clicks each way, headless Chromium, site on 127.0.0.1\n`);
console.log('| metric, ms | pacing off | pacing on |');
console.log('|---|---|---|');
console.log(`| navigation to the main window shown (element) | ${summary(unpaced.shown)} | ${summary(paced.shown)} |`);
console.log(`| navigation to the main window drawn (its frame) | ${summary(unpaced.firstPaint)} | ${summary(paced.firstPaint)} |`);
console.log(`| click to the board's elements changed | ${summary(unpaced.changed)} | ${summary(paced.changed)} |`);
console.log(`| click to the frame that shows the move | ${summary(unpaced.drawn)} | ${summary(paced.drawn)} |`);
console.log(`| the page's work for a click: handler and its frame | ${summary(unpaced.work)} | ${summary(paced.work)} |`);
