// The page is never blank: while the game's files come it shows how far, and a file that
// does not come (not there, the connection gone, cut short), a page opened from the file
// system or a browser without WebAssembly gives within a second a line in the page that
// says what failed and what to do. In the engine SDV_ENGINE names (engines.mjs); exits
// 77 (skipped) where the browser build or the engine is missing.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { engineName, launchEngine } from './engines.mjs';
import { missingForBrowserTests, noServiceWorker, reportFromPage, serveSite, siteDir, waitUntil } from './harness.mjs';

const missing = missingForBrowserTests();
if (missing) {
    console.log(`Skipped: ${missing}`);
    process.exit(77);
}

let browser;
let page;

before(async () => {
    browser = await launchEngine(engineName());
    page = await browser.newPage();
});

after(async () => {
    await page?.close();
    await browser?.close();
});

// What the status line says once the page has given up, waited for at most `ms`.
async function noticeWithin(ms)
{
    await waitUntil(page, () => document.body?.dataset.state === 'failed'
        && document.getElementById('status').textContent !== '', null, ms);
    return page.evaluate(() => {
        const s = document.getElementById('status');
        const b = s.getBoundingClientRect();
        return { text: s.textContent, shown: !s.hidden && b.width > 0, left: b.left, top: b.top };
    });
}

// One site with one fault, or none, played to the notice.
async function open(fault, init = '')
{
    const site = await serveSite(siteDir());
    site.setInit(`(${reportFromPage})();\n(${noServiceWorker})();\n${init}`);
    if (fault)
        site[fault.kind](fault.name);
    await page.goto(site.url);
    return site;
}

const kFailures = [
    { kind: 'hide', name: 'sdvigayki.data', says: /sdvigayki\.data: сервер ответил 404/ },
    { kind: 'hide', name: 'sdvigayki.wasm', says: /sdvigayki\.wasm: сервер ответил 404/ },
    { kind: 'hide', name: 'sdvigayki.js', says: /sdvigayki\.js: сервер не отдал его/ },
    { kind: 'hide', name: 'page.js', says: /page\.js: сервер не отдал его/ },
    { kind: 'hide', name: 'state.js', says: /page\/state\.js: сервер не отдал его/ },
    { kind: 'drop', name: 'sdvigayki.data', says: /sdvigayki\.data: сеть не ответила/ },
    { kind: 'cut', name: 'sdvigayki.wasm', says: /sdvigayki\.wasm: загрузка оборвалась на \d+ байтах из \d+/ },
];

for (const fault of kFailures)
    test(`${fault.kind} ${fault.name}: the page says which file, why and what to do`, async () => {
        const site = await open(fault);
        try {
            const notice = await noticeWithin(1000);
            assert.match(notice.text, fault.says);
            assert.match(notice.text, /Проверьте, что на сервере лежат все файлы сайта/);
            assert.ok(notice.shown, 'the line is shown');
            assert.equal(notice.left, Math.round(notice.left), 'on whole pixels');
        } finally {
            await site.close();
        }
    });

test('a browser without WebAssembly is told so', async () => {
    const site = await open(null, 'delete window.WebAssembly;\n');
    try {
        assert.match((await noticeWithin(1000)).text, /не выполняет WebAssembly/);
    } finally {
        await site.close();
    }
});

test('a page opened from the file system says to serve it', async () => {
    await page.goto(pathToFileURL(path.join(siteDir(), 'index.html')).href);
    const notice = await noticeWithin(1000);
    assert.match(notice.text, /file:\/\//);
    assert.match(notice.text, /scripts\/bootstrap\.sh serve/);
});

test('while the files come, the page shows how far, and then the game', async () => {
    const site = await open({ kind: 'slow', name: 'sdvigayki.wasm' });
    try {
        const seen = new Set();
        const until = Date.now() + 20000;
        while (Date.now() < until) {
            const now = await page.evaluate(() => ({
                state: document.body?.dataset.state,
                text: document.getElementById('status')?.textContent ?? '',
                bar: document.querySelector('#status progress')?.value ?? null,
            }));
            if (now.state !== 'loading')
                break;
            const m = /Загрузка игры: (\d+) %/.exec(now.text);
            if (m) {
                seen.add(Number(m[1]));
                assert.equal(now.bar, Number(m[1]), 'the bar says what the words say');
            }
            await new Promise((resolve) => setTimeout(resolve, 5));
        }
        assert.ok([...seen].some((p) => p > 0 && p < 100), `a part loaded was shown: ${[...seen]}`);
        await waitUntil(page, () => document.body.dataset.state === 'running', null, 10000);
        assert.equal(await page.evaluate(() => document.getElementById('status').hidden), true, 'the line goes with the load');
        assert.deepEqual(site.reports.filter((r) => r.kind === 'error'), []);
    } finally {
        await site.close();
    }
});
