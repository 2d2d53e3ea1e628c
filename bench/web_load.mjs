// The page against two floors in the same run: a bare HTML page with the main window's
// 16 buttons (web_floors/bare.html), and a bare WebAssembly page built here with the same
// emscripten that makes those 16 buttons from C++ (web_floors/floor_wasm.cpp). For each:
// navigation to the frame that first draws the main window (empty cache: every response
// is no-store, each load a fresh browser context), and a click to the frame that shows
// both cells changed. Run by hand, never as a test:
//   node bench/web_load.mjs [-n ROUNDS] [-c CLICKS] [-e chromium,firefox,webkit] [SITE [BEFORE]]
// Rounds interleave the pages; BEFORE, another build's site, is measured beside as "before". Pin the browser to cores with taskset, as
// bench/README.md says. What each figure means is in bench/README.md.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { findChromium, kChromiumArgs } from '../tests/web/engines.mjs';
import { siteDir } from '../tests/web/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The browsers' drivers, as the browser tests install them (npm ci in tests/web/).
const require = createRequire(path.join(here, '../tests/web/package.json'));
const args = process.argv.slice(2);
const option = (flag, fallback) => {
    const at = args.indexOf(flag);
    if (at < 0)
        return fallback;
    const value = args[at + 1];
    args.splice(at, 2);
    return value;
};
const rounds = Number(option('-n', 15));
const clicks = Number(option('-c', 40));
const engines = option('-e', 'chromium').split(',');
const site = path.resolve(args[0] || siteDir());
const before = args[1] ? path.resolve(args[1]) : null;

// The WebAssembly floor, built with the emscripten on PATH as the game is (-Os, -flto).
const floors = fs.mkdtempSync(path.join(os.tmpdir(), 'sdv-floors-'));
for (const name of ['bare.html', 'bare.js', 'floor.css', 'wasm.html'])
    fs.copyFileSync(path.join(here, 'web_floors', name), path.join(floors, name));
execFileSync('em++', ['-Os', '-flto', '-sENVIRONMENT=web', '-o', path.join(floors, 'floor_wasm.js'),
                      path.join(here, 'web_floors', 'floor_wasm.cpp')],
             { stdio: 'inherit', env: { ...process.env, NODE_PATH: [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':') } });

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm', '.woff': 'font/woff', '.png': 'image/png', '.json': 'application/json',
                 '.webmanifest': 'application/manifest+json' };
const probe = fs.readFileSync(path.join(here, 'web_probe.js'));
// /game/ is the site, /floor/ the floors; every page gets the probe first in its head.
const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const [, root, ...rest] = url.pathname.split('/');
    let name = rest.join('/') || 'index.html';
    let data;
    try {
        if (name === '__probe.js')
            data = probe;
        else if (root === 'game' || root === 'floor' || (root === 'before' && before))
            data = fs.readFileSync(path.join({ game: site, floor: floors, before }[root], path.normalize('/' + name)));
        if (data && name.endsWith('.html'))
            data = Buffer.from(data.toString().replace('<head>', '<head>\n<script src="__probe.js"></script>'));
    } catch {
        data = null;
    }
    if (!data)
        return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream',
                              'Content-Length': data.length, 'Cache-Control': 'no-store' });
    response.end(data);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;
const pages = { game: `${base}/game/`, wasm: `${base}/floor/wasm.html`, bare: `${base}/floor/bare.html` };
if (before)
    pages.before = `${base}/before/`;

// Each engine as: open(url) → { evaluate(function-source, ...args), close() }.
async function chromium()
{
    const { chromium } = require('playwright-core');
    const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: kChromiumArgs });
    return {
        name: `Chromium ${browser.version()}`,
        open: async (url) => {
            const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
            const page = await context.newPage();
            await page.goto(url);
            return { evaluate: (source, ...a) => page.evaluate(`(${source})(...${JSON.stringify(a)})`), close: () => context.close() };
        },
        close: () => browser.close(),
    };
}

async function firefox()
{
    const puppeteer = require('puppeteer-core');
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
                                             protocol: 'webDriverBiDi' });
    return {
        name: `Firefox ${(await browser.version()).replace(/^firefox\//i, '')}`,
        open: async (url) => {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setViewport({ width: 800, height: 600 });
            await page.goto(url);
            return { evaluate: (source, ...a) => page.evaluate(`(${source})(...${JSON.stringify(a)})`), close: () => context.close() };
        },
        close: () => browser.close(),
    };
}

// WebKitGTK's MiniBrowser through WebKitWebDriver, on an X display of its own (Xvfb).
async function webkit()
{
    const { Builder } = require('selenium-webdriver');
    const { spawn } = await import('node:child_process');
    const net = await import('node:net');
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const display = await new Promise((resolve) => {
        let text = '';
        xvfb.stdio[3].on('data', (d) => {
            text += d;
            if (text.includes('\n'))
                resolve(`:${text.trim()}`);
        });
    });
    const port = await new Promise((resolve) => {
        const s = net.createServer();
        s.listen(0, '127.0.0.1', () => {
            const p = s.address().port;
            s.close(() => resolve(p));
        });
    });
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
                         { stdio: 'ignore', env: { ...process.env, DISPLAY: display, GDK_BACKEND: 'x11' } });
    const server = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100; ++i) {
        try {
            if ((await fetch(`${server}/status`)).ok)
                break;
        } catch {
            // not up yet
        }
        await new Promise((r) => setTimeout(r, 50));
    }
    const binary = ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0'].map((api) => `/usr/lib/x86_64-linux-gnu/${api}/MiniBrowser`)
        .find((candidate) => fs.existsSync(candidate));
    const capabilities = { browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { binary, args: ['--automation'] } };
    const session = await new Builder().usingServer(server).withCapabilities(capabilities).build();
    await session.manage().window().setRect({ width: 800, height: 600 });
    return {
        name: `WebKitGTK ${(await session.getCapabilities()).get('browserVersion')}`,
        // One session for all loads: every response is no-store, and a blank page between.
        open: async (url) => {
            await session.get('about:blank');
            await session.get(url);
            return {
                evaluate: (source, ...a) => session.executeAsyncScript(
                    `const done = arguments[arguments.length - 1]; Promise.resolve((${source})(...${JSON.stringify(a)})).then(done);`),
                close: async () => {},
            };
        },
        close: async () => {
            await session.quit();
            driver.kill();
            xvfb.kill();
        },
    };
}

const waitDrawn = async (tab) => {
    for (let i = 0; i < 200; ++i) {
        const b = await tab.evaluate('() => window.__bench && window.__bench.drawn ? window.__bench : null');
        if (b)
            return b;
        await new Promise((r) => setTimeout(r, 25));
    }
    throw new Error('the main window was never drawn');
};

function median(values)
{
    const v = [...values].sort((a, b) => a - b);
    return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}
const f = (x) => (x < 10 ? x.toFixed(2) : x < 100 ? x.toFixed(1) : x.toFixed(0));
const summary = (v) => `${f(median(v))} [${f(Math.min(...v))}–${f(Math.max(...v))}]`;

const makers = { chromium, firefox, webkit };
const results = [];
for (const engine of engines) {
    let browser;
    try {
        browser = await makers[engine]();
    } catch (e) {
        console.error(`${engine}: not run (${e.message.split('\n')[0]})`);
        continue;
    }
    const drawn = { game: [], wasm: [], bare: [], before: [] };
    const clicked = { game: [], wasm: [], bare: [], before: [] };
    const changed = { game: [], wasm: [], bare: [], before: [] };
    const fetched = {};
    for (let round = 0; round <= rounds; ++round)
        for (const kind of Object.keys(pages)) {
            const tab = await browser.open(pages[kind]);
            const b = await waitDrawn(tab);
            if (round > 0)  // the first warms the browser itself
                drawn[kind].push(b.drawn);
            fetched[kind] ??= b;
            await tab.close();
        }
    for (const kind of Object.keys(pages))
        for (let session = 0; session < 2; ++session) {
            const tab = await browser.open(pages[kind]);
            await waitDrawn(tab);
            await tab.evaluate('() => window.__bench.setUp()');
            const times = (await tab.evaluate(`(n) => window.__bench.clicks(n)`, clicks / 2)).slice(session ? 0 : 2);
            clicked[kind].push(...times.map((t) => t[0]));
            changed[kind].push(...times.map((t) => t[1]));
            await tab.close();
        }
    await browser.close();
    results.push({ name: browser.name, drawn, clicked, changed, fetched });
}
server.close();
fs.rmSync(floors, { recursive: true, force: true });

let raw = 0;
let packed = 0;
for (const name of fs.readdirSync(site, { recursive: true })) {
    if (!fs.statSync(path.join(site, name)).isFile())
        continue;
    const data = fs.readFileSync(path.join(site, name));
    raw += data.length;
    packed += zlib.gzipSync(data, { level: 9 }).length;
}
console.log(`${rounds} interleaved rounds of page loads, ${clicks} clicks a page; the site ${raw} bytes, ${packed} gzip -9\n`);
const rows = before ? ['game', 'before'] : ['game'];
console.log('| engine | page | navigation → main window drawn, ms | / WebAssembly floor | click → frame with both cells, ms | / bare page | click → both cells changed, ms | requests, bytes before the first frame |');
console.log('|---|---|---|---|---|---|---|---|');
for (const r of results) {
    const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
    for (const kind of [...rows, 'wasm', 'bare'])
        console.log(`| ${r.name} | ${{ game: 'game', before: 'game before', wasm: 'WebAssembly floor', bare: 'bare page' }[kind]} | ` +
                    `${summary(r.drawn[kind])} | ${kind === 'wasm' ? '' : `**${ratio(r.drawn[kind], r.drawn.wasm)}**`} | ` +
                    `${summary(r.clicked[kind])} | ${kind === 'bare' ? '' : `**${ratio(r.clicked[kind], r.clicked.bare)}**`} | ` +
                    `${summary(r.changed[kind])} | ${r.fetched[kind].requests}, ${r.fetched[kind].bytes} |`);
}
for (const r of results)
    for (const kind of rows)
        console.log(`\n${r.name}, ${kind}: fetched before the first frame: ${r.fetched[kind].before.join(', ')}`);
