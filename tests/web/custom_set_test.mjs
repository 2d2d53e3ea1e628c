// The player's own picture set, made in the page from a PNG and from a JPEG: the pieces
// the game then plays are the photo's, and they are there again after a reload; a file
// that is no picture is refused in the page, and so are a picture too large to read and
// one cut short, each with the set maker's own reason. In the engine SDV_ENGINE names
// (engines.mjs); exits 77 (skipped) where the browser build or the engine is missing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineName, launchEngine } from './engines.mjs';
import { installClock, missingForBrowserTests, noServiceWorker, reportFromPage, serveSite, waitUntil } from './harness.mjs';
import { decodePng, pixelAt } from './png.mjs';

const missing = missingForBrowserTests();
if (missing) {
    console.log(`Skipped: ${missing}`);
    process.exit(77);
}

// The photo: 300 × 200, its centred 200 × 200 square a 4 × 4 grid of 50-pixel cells, cell
// k in colourOf(k); the strips left and right of the square are grey, and cut away.
function colourOf(k, shift)
{
    const v = (k + shift) % 16;
    return [40 + (v % 4) * 60, 40 + Math.floor(v / 4) * 60, v % 2 ? 220 : 30];
}

async function photo(page, type, shift)
{
    return page.evaluate(async ([mime, s]) => {
        const canvas = new OffscreenCanvas(300, 200);
        const g = canvas.getContext('2d');
        g.fillStyle = 'rgb(128,128,128)';
        g.fillRect(0, 0, 300, 200);
        for (let k = 1; k <= 16; ++k) {
            const v = (k + s) % 16;
            g.fillStyle = `rgb(${40 + (v % 4) * 60},${40 + Math.floor(v / 4) * 60},${v % 2 ? 220 : 30})`;
            g.fillRect(50 + ((k - 1) % 4) * 50, Math.floor((k - 1) / 4) * 50, 50, 50);
        }
        const blob = await canvas.convertToBlob({ type: mime, quality: 0.95 });
        return [...new Uint8Array(await blob.arrayBuffer())];
    }, [type, shift]);
}

// The middle of an element, in CSS pixels of the viewport.
async function middleOf(selector, hasText = null)
{
    const b = await page.evaluate(([sel, text]) => {
        const e = [...document.querySelectorAll(sel)].find((n) => text === null || n.textContent.includes(text));
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, [selector, hasText]);
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// What the screen shows in the middle of a picture cell, as [r, g, b].
async function pixelOf(name)
{
    const at = await middleOf(`[data-form=Form1] [data-name=${name}]`);
    const shot = decodePng(await page.screenshot({ clip: { x: at.x, y: at.y, width: 1, height: 1 } }));
    const v = pixelAt(shot, 0, 0);
    return [v >> 16, (v >> 8) & 0xff, v & 0xff];
}

let browser;
let site;
let page;

before(async () => {
    site = await serveSite();
    site.setInit(`(${reportFromPage})();\n(${noServiceWorker})();\n(${installClock})(${Date.UTC(2027, 0, 1, 12)});\n`);
    browser = await launchEngine(engineName());
    page = await browser.newPage();
});

after(async () => {
    await page?.close();
    await browser?.close();
    await site?.close();
});

async function open()
{
    await page.goto(site.url);
    await waitUntil(page, () => document.body?.dataset.state === 'running');
    await page.evaluate(() => window.__sdvClock.runFor(6000));  // the splash's eleven ticks
    await waitUntil(page, () => document.querySelector('[data-form=Form1] [data-name=Panel1]')?.getClientRects().length === 0);
}

async function makeSet(name, mimeType, bytes)
{
    await page.evaluate(() => { document.querySelector('#custom-status').textContent = ''; });
    await page.setFiles('#custom-file', [{ name, mimeType, buffer: Buffer.from(bytes) }]);
    await waitUntil(page, () => document.querySelector('#custom-status').textContent !== '');
    return page.evaluate(() => {
        const status = document.querySelector('#custom-status');
        return { text: status.textContent, refused: status.hasAttribute('data-refused') };
    });
}

// A hand deal of the set "Пользователя": the board starts solved, piece k in cell k.
async function dealOwnSet()
{
    const group = async (name, item) => {
        const at = await middleOf(`[data-form=Form1] [data-name=${name}] label.radio`, item);
        await page.click(at.x, at.y);
    };
    await group('rgtype', 'Графические');
    await group('rgbmp', 'Пользователя');
    await group('rgchoice', 'Вручную');
    const ok = await middleOf('[data-form=Form1] [data-name=BitBtn1]');
    await page.click(ok.x, ok.y);
    await page.evaluate(() => window.__sdvClock.runFor(100));
    assert.equal(await page.evaluate(() => document.querySelectorAll('[role=dialog][aria-modal=true]').length), 0, 'no error report');
}

async function expectPieces(shift, tolerance)
{
    for (let k = 1; k <= 15; ++k) {
        const shown = await pixelOf(`Image${k}`);
        const wanted = colourOf(k, shift);
        for (let c = 0; c < 3; ++c)
            assert.ok(Math.abs(shown[c] - wanted[c]) <= tolerance, `piece ${k}: ${shown} for ${wanted}`);
    }
}

test('a PNG becomes the set, and stays after a reload', async () => {
    await open();
    const made = await makeSet('photo.png', 'image/png', await photo(page, 'image/png', 0));
    assert.equal(made.refused, false, made.text);
    await page.goto(site.url);
    await open();
    await dealOwnSet();
    await expectPieces(0, 2);
});

test('a JPEG replaces it, and stays after a reload', async () => {
    const made = await makeSet('photo.jpg', 'image/jpeg', await photo(page, 'image/jpeg', 5));
    assert.equal(made.refused, false, made.text);
    await page.goto(site.url);
    await open();
    await dealOwnSet();
    await expectPieces(5, 12);
});

test('a file that is no picture is refused and the set stays', async () => {
    const made = await makeSet('notes.jpg', 'image/jpeg', [...Buffer.from('not a picture at all')]);
    assert.equal(made.refused, true, made.text);
    await page.goto(site.url);
    await open();
    await dealOwnSet();
    await expectPieces(5, 12);
});

// A PNG's signature and header chunk, claiming width × height (its checksum unchecked).
function pngHeader(width, height)
{
    const bytes = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes, 0);
    bytes.writeUInt32BE(13, 8);
    bytes.write('IHDR', 12, 'latin1');
    bytes.writeUInt32BE(width, 16);
    bytes.writeUInt32BE(height, 20);
    bytes.set([8, 6, 0, 0, 0], 24);
    return [...bytes];
}

test('a picture too large to read and one cut short are refused before decoding, with the set maker\'s reasons', async () => {
    const whole = await photo(page, 'image/png', 0);
    const cases = [
        ['big.png', pngHeader(100000, 100000),
         'Рисунок «big.png» размером 100000 × 100000 пикселей слишком велик: на его чтение нужно 38147 МиБ памяти, а эта команда берёт не больше 1024 МиБ.'],
        ['half.png', whole.slice(0, whole.length >> 1), 'Рисунок «half.png» обрезан: файл кончается раньше рисунка.'],
    ];
    for (const [name, bytes, reason] of cases) {
        const made = await makeSet(name, 'image/png', bytes);
        assert.equal(made.refused, true, name);
        assert.equal(made.text, reason);
    }
});

test('nothing was asked of another host', () => {
    assert.deepEqual(site.reports.filter((r) => r.kind === 'foreign'), []);
});
