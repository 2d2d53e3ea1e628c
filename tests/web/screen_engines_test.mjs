// The page at the factor a desktop's viewport fits, in the engine SDV_ENGINE names
// (engines.mjs): 1920 × 1080 at ×3, 1024 × 768 at ×2, 1600 × 600 at ×1, each playing a
// hand deal to "Поздравляю!" by clicks at the screen's coordinates, and a page at a
// device-pixel ratio of 2 at ×1. (Touch and the phone's viewport are Chromium's to
// emulate: screen_test.mjs.) Exits 77 (skipped) where the browser build or the engine is
// missing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineName, launchEngine } from './engines.mjs';
import { installClock, missingForBrowserTests, noServiceWorker, serveSite, siteDir, waitUntil } from './harness.mjs';

const missing = missingForBrowserTests();
if (missing) {
    console.log(`Skipped: ${missing}`);
    process.exit(77);
}

let browser;
let site;

before(async () => {
    browser = await launchEngine(engineName());
    site = await serveSite(siteDir());
    site.setInit(`(${noServiceWorker})();\n(${installClock})(${Date.UTC(2027, 0, 1, 12)});`);
});

after(async () => {
    await browser?.close();
    await site?.close();
});

// The middle of a control of the main window on the screen, in CSS pixels of the viewport.
function centreOf(page, name)
{
    return page.evaluate((n) => {
        const node = [...document.querySelectorAll(`[data-form=Form1] [data-name=${n}]`)].find((e) => e.getClientRects().length);
        const b = node.getBoundingClientRect();
        return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
    }, name);
}

// An item of a radio group, by its text.
function itemOf(page, group, text)
{
    return page.evaluate(([g, t]) => {
        const label = [...document.querySelectorAll(`[data-form=Form1] [data-name=${g}] label.radio`)].find((l) => l.textContent.includes(t));
        const b = label.getBoundingClientRect();
        return { x: b.left + 10, y: b.top + b.height / 2 };
    }, [group, text]);
}

const kDesktops = [
    { viewport: { width: 1920, height: 1080 }, ratio: 1, factor: 3 },
    { viewport: { width: 1024, height: 768 }, ratio: 1, factor: 2 },
    { viewport: { width: 1600, height: 600 }, ratio: 1, factor: 1 },
    { viewport: { width: 700, height: 500 }, ratio: 2, factor: 1 },
];

for (const { viewport, ratio, factor } of kDesktops) {
    test(`${viewport.width} × ${viewport.height} at ratio ${ratio}: ×${factor}, a hand deal played to its end by clicks`, async () => {
        const page = await browser.newPage({ viewport, deviceScaleFactor: ratio });
        try {
            await page.goto(site.url);
            await waitUntil(page, () => document.body.dataset.state === 'running');
            await page.evaluate(() => window.__sdvClock.runFor(6000));  // the splash's eleven ticks
            await waitUntil(page, () => document.querySelector('[data-form=Form1] [data-name=Panel1]').hidden);
            const fit = await page.evaluate(() => {
                const w = document.querySelector('[data-form=Form1]');
                const b = w.getBoundingClientRect();
                const strip = document.getElementById('outside').getBoundingClientRect();
                return { factor: b.width / w.offsetWidth, right: b.right, bottom: strip.bottom, width: innerWidth, height: innerHeight };
            });
            assert.equal(fit.factor, factor);
            assert.ok(fit.right <= fit.width && Math.abs(fit.bottom - fit.height) < 1, JSON.stringify(fit));
            const press = async (at) => {
                const p = await at;
                await page.click(p.x, p.y);
            };
            await press(itemOf(page, 'rgtype', 'Классические'));
            await press(itemOf(page, 'rgchoice', 'Вручную'));
            await press(centreOf(page, 'BitBtn1'));
            await waitUntil(page, () => document.querySelector('[data-form=Form1] [data-name=b12]').offsetParent !== null);
            await press(centreOf(page, 'b12'));
            await waitUntil(page, () => document.querySelector('[data-form=Form1] [data-name=b16]').textContent === '12');
            await press(centreOf(page, 'Button2'));
            await press(centreOf(page, 'b16'));
            await waitUntil(page, () => document.querySelector('[data-form=Form1] [data-name=Label1]').textContent === 'Поздравляю!');
        } finally {
            await page.close();
        }
    });
}
