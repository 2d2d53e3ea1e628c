// The page on the screen it is on: phones, a tablet and desktops, each playing a hand
// deal to "Поздравляю!" by taps or clicks at the factor its viewport fits; the factor
// after a resize and as the player chooses it; the enlarged page pixel for pixel as at a
// higher device-pixel ratio; the windows moved by their captions and kept inside. Exits
// 77 (skipped) where the browser build or chromium is missing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, missingForBrowserTests, serveSite } from './harness.mjs';

const missing = missingForBrowserTests();
if (missing) {
    console.log(`Skipped: ${missing}`);
    process.exit(77);
}

let browser;
let site;

before(async () => {
    site = await serveSite();
    browser = await launchBrowser();
});

after(async () => {
    await browser?.close();
    await site?.close();
});

const main = '[data-form=Form1]';

async function open(options)
{
    const { context, page } = await browser.newPage(options);
    await page.clock.install();
    await page.goto(site.url);
    await page.locator('body[data-state=running]').waitFor({ state: 'attached' });
    await page.clock.runFor(6000);  // the splash's eleven ticks
    await page.locator(`${main} [data-name=Panel1]`).waitFor({ state: 'hidden' });
    return { context, page };
}

// The factor the page is drawn at, as the screen shows it: the main window's width on
// the screen over its width in the page's pixels.
function shownFactor(page)
{
    return page.locator(main).evaluate((w) => w.getBoundingClientRect().width / w.offsetWidth);
}

// The main window and the bottom strip wholly inside the viewport.
async function expectInside(page, viewport)
{
    for (const selector of [main, '#outside']) {
        const box = await page.locator(selector).boundingBox();
        assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 0.01 && box.y + box.height <= viewport.height + 0.01,
                  `${selector} at ${JSON.stringify(box)} in ${viewport.width} × ${viewport.height}`);
    }
}

// A hand deal of the classic board, one move made and the game started, then the move
// undone: the board solved, which the game announces. `press` is a tap or a click.
async function playHandDeal(page, press)
{
    const item = (name, text) => page.locator(`${main} [data-name=${name}] label.radio`).filter({ hasText: text });
    await press(item('rgtype', 'Классические'));
    await press(item('rgchoice', 'Вручную'));
    await press(page.locator(`${main} [data-name=BitBtn1]`));
    await press(page.locator(`${main} [data-name=b12]`));
    assert.equal(await page.locator(`${main} [data-name=b16]`).textContent(), '12');
    await press(page.locator(`${main} [data-name=Button2]`));
    await press(page.locator(`${main} [data-name=b16]`));
    assert.equal(await page.locator(`${main} [data-name=Label1]`).textContent(), 'Поздравляю!');
}

const kDevices = [
    { name: 'a phone, upright', viewport: { width: 390, height: 844 }, ratio: 3, touch: true, factor: 1 },
    { name: 'a phone, turned', viewport: { width: 844, height: 390 }, ratio: 3, touch: true, factor: 1 },
    { name: 'a tablet', viewport: { width: 1024, height: 1366 }, ratio: 2, touch: true, factor: 2 },
    { name: 'a 1920 × 1080 desktop', viewport: { width: 1920, height: 1080 }, ratio: 1, touch: false, factor: 3 },
    { name: 'a 1024 × 768 desktop', viewport: { width: 1024, height: 768 }, ratio: 1, touch: false, factor: 2 },
    { name: 'a 1600 × 600 desktop', viewport: { width: 1600, height: 600 }, ratio: 1, touch: false, factor: 1 },
];

for (const device of kDevices) {
    test(`${device.name}: ×${device.factor}, a hand deal played to its end by ${device.touch ? 'taps' : 'clicks'}`, async () => {
        const { context, page } = await open({ viewport: device.viewport, deviceScaleFactor: device.ratio, touch: device.touch });
        try {
            assert.equal(await shownFactor(page), device.factor);
            await expectInside(page, device.viewport);
            await playHandDeal(page, (locator) => (device.touch ? locator.tap() : locator.click()));
        } finally {
            await context.close();
        }
    });
}

test('a touch screen: no double-tap zoom, no long-press menu, no selection', async () => {
    const { context, page } = await open({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, touch: true });
    try {
        const found = await page.evaluate(() => {
            const cell = document.querySelector('[data-form=Form1] [data-name=BitBtn1]');
            const style = getComputedStyle(cell);
            const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
            cell.dispatchEvent(menu);
            const meta = document.querySelector('meta[name=viewport]').content;
            return { touchAction: getComputedStyle(document.body).touchAction, userSelect: style.userSelect || style.webkitUserSelect,
                     menuPrevented: menu.defaultPrevented, meta };
        });
        assert.equal(found.touchAction, 'manipulation');
        assert.equal(found.userSelect, 'none');
        assert.equal(found.menuPrevented, true);
        assert.match(found.meta, /width=device-width/);
        // A double tap is two clicks on the game, and the page is not zoomed.
        const before = await page.evaluate(() => visualViewport.scale);
        await page.locator(`${main} [data-name=rgchoice] label.radio`).filter({ hasText: 'Вручную' }).tap();
        await page.locator(`${main} [data-name=rgchoice] label.radio`).filter({ hasText: 'Вручную' }).tap();
        assert.equal(await page.evaluate(() => visualViewport.scale), before);
    } finally {
        await context.close();
    }
});

test('the factor follows the viewport, and the one the player chose stays after a reload', async () => {
    const { context, page } = await open({ viewport: { width: 1920, height: 1080 } });
    try {
        assert.equal(await shownFactor(page), 3);
        const choice = page.locator('#scale');
        assert.deepEqual(await choice.locator('option').evaluateAll((o) => o.map((x) => x.value)), ['0', '1', '2', '3']);
        for (const [width, height, factor] of [[1024, 768, 2], [2560, 1440, 4], [700, 500, 1]]) {
            await page.setViewportSize({ width, height });
            await page.waitForFunction((f) => document.body.dataset.scale === String(f), factor);
            assert.equal(await shownFactor(page), factor, `${width} × ${height}`);
            await expectInside(page, { width, height });
        }
        await page.setViewportSize({ width: 1920, height: 1080 });
        await page.waitForFunction(() => document.body.dataset.scale === '3');
        await choice.selectOption('2');
        assert.equal(await shownFactor(page), 2);
        await page.reload();
        await page.locator('body[data-state=running]').waitFor({ state: 'attached' });
        assert.equal(await shownFactor(page), 2);
        assert.equal(await choice.inputValue(), '2');
        await choice.selectOption('0');  // automatic again
        assert.equal(await shownFactor(page), 3);
    } finally {
        await context.close();
    }
});

// The PNG of what the screen shows at `clip` (CSS pixels), in device pixels.
async function shot(page, clip)
{
    return page.screenshot({ clip, scale: 'device' });
}

test('×2 draws the main window pixel for pixel as a device-pixel ratio of 2 does', async () => {
    const enlarged = await open({ viewport: { width: 800, height: 700 } });
    const dense = await open({ viewport: { width: 700, height: 500 }, deviceScaleFactor: 2 });
    try {
        assert.equal(await shownFactor(enlarged.page), 2);
        assert.equal(await shownFactor(dense.page), 1);
        const boxA = await enlarged.page.locator(main).boundingBox();
        const boxB = await dense.page.locator(main).boundingBox();
        const a = await shot(enlarged.page, boxA);
        const b = await shot(dense.page, boxB);
        const diff = await enlarged.page.evaluate(async ([x, y]) => {
            const read = async (bytes) => {
                const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
                const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
                g.drawImage(bitmap, 0, 0);
                return g.getImageData(0, 0, bitmap.width, bitmap.height);
            };
            const [p, q] = [await read(x), await read(y)];
            if (p.width !== q.width || p.height !== q.height) return { size: [p.width, p.height, q.width, q.height] };
            let differing = 0;
            for (let i = 0; i < p.data.length; i += 4)
                if (Math.abs(p.data[i] - q.data[i]) + Math.abs(p.data[i + 1] - q.data[i + 1]) + Math.abs(p.data[i + 2] - q.data[i + 2]) > 24) ++differing;
            return { differing, pixels: p.width * p.height };
        }, [[...a], [...b]]);
        assert.equal(diff.size, undefined, `sizes ${diff.size}`);
        assert.ok(diff.differing <= diff.pixels / 1000, `${diff.differing} of ${diff.pixels} pixels differ`);
    } finally {
        await enlarged.context.close();
        await dense.context.close();
    }
});

test('at ×2 a window follows its caption under the pointer and stays inside the page', async () => {
    const { context, page } = await open({ viewport: { width: 1024, height: 768 } });
    try {
        const bar = page.locator(`${main} > .caption`);
        const start = await page.locator(main).boundingBox();
        const grip = { x: start.x + 100, y: start.y + 10 };
        await page.mouse.move(grip.x, grip.y);
        await page.mouse.down();
        await page.mouse.move(grip.x - 60, grip.y + 40, { steps: 3 });
        await page.mouse.up();
        const moved = await page.locator(main).boundingBox();
        assert.deepEqual([moved.x - start.x, moved.y - start.y], [-60, 40]);
        // Dragged far past the page's corner, it stops at the edges of the page above the strip.
        await bar.hover({ position: { x: 100, y: 10 } });
        await page.mouse.down();
        await page.mouse.move(5000, 5000, { steps: 3 });
        await page.mouse.up();
        const corner = await page.locator(main).boundingBox();
        const strip = await page.locator('#outside').boundingBox();
        assert.equal(Math.round(corner.x + corner.width), 1024);
        assert.equal(Math.round(corner.y + corner.height), Math.round(strip.y));
        await page.mouse.move(corner.x + 100, corner.y + 10);
        await page.mouse.down();
        await page.mouse.move(-5000, -5000, { steps: 3 });
        await page.mouse.up();
        const back = await page.locator(main).boundingBox();
        assert.deepEqual([back.x, back.y], [0, 0]);
    } finally {
        await context.close();
    }
});

test("the player's own set: a line says what it does, and the report of a missing piece points at it", async () => {
    const { context, page } = await open({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, touch: true });
    try {
        const hint = page.locator('#custom-hint');
        assert.match(await hint.textContent(), /фото.*«Пользователя»/i);
        assert.ok(await hint.isVisible());
        const box = await hint.boundingBox();
        assert.ok(box.x + box.width <= 390, 'the line fits the phone');
        const item = (name, text) => page.locator(`${main} [data-name=${name}] label.radio`).filter({ hasText: text });
        await item('rgtype', 'Графические').tap();
        await item('rgbmp', 'Пользователя').tap();
        await page.locator(`${main} [data-name=BitBtn1]`).tap();
        const report = page.locator('[role=dialog][aria-modal=true]');
        assert.match(await report.locator('[data-name=Text]').textContent(), /custom\d+\.bmp/);
        assert.equal(await page.locator('#custom-set').getAttribute('data-attention'), null, 'not while the box is up');
        await report.locator('[data-name=OK]').tap();
        await page.locator('#custom-set[data-attention]').waitFor();
        assert.match(await page.locator('#custom-status').textContent(), /«Свой рисунок…»/);
    } finally {
        await context.close();
    }
});
