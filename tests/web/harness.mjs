// What every browser test shares: the built site served on 127.0.0.1, with the scripts a
// test runs in the page before the page's own (its clock among them), in whichever engine
// (engines.mjs) the test plays.
import { engineName, findChromium, kChromiumArgs, missingEngine } from './engines.mjs';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');

// The site scripts/bootstrap.sh web builds, in SDV_WEB_BUILD_DIR (build-web/); SDV_WEB_SITE
// names another.
export function siteDir()
{
    return path.resolve(process.env.SDV_WEB_SITE || path.join(process.env.SDV_WEB_BUILD_DIR || path.join(sourceDir, 'build-web'), 'site'));
}

// The page's test build (tests/web/page_hooks.cpp), which the game-level tests play.
export function testSiteDir()
{
    return path.resolve(process.env.SDV_WEB_BUILD_DIR || path.join(sourceDir, 'build-web'), 'test-site');
}

// Why the browser tests cannot run here in `engine` (SDV_ENGINE, Chromium by default), or
// null when they can.
export function missingForBrowserTests({ testBuild = false, engine = engineName() } = {})
{
    if (testBuild && !fs.existsSync(path.join(testSiteDir(), 'sdvigayki.wasm')))
        return `no test build of the page in ${testSiteDir()} (scripts/bootstrap.sh test builds it)`;
    if (!fs.existsSync(path.join(siteDir(), 'index.html')))
        return `no site in ${siteDir()} (scripts/bootstrap.sh web builds it)`;
    const missing = missingEngine(engine);
    return missing ? `${engine}: ${missing}` : null;
}

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.data': 'application/octet-stream',
    '.bmp': 'image/bmp',
    '.wav': 'audio/wav',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
    '.woff2': 'font/woff2',
    '.woff': 'font/woff',
    '.ttf': 'font/ttf',
};

// The path under which the server answers the tests rather than the site.
const kTestPath = '/__sdv/';

// A static server of `root` on 127.0.0.1, on a port the system chooses. `files` (name →
// bytes) stands in for the site's game files: a request whose last part is one of those
// names gets those bytes, wherever the site keeps them. hide(name) answers a file's
// name with 404 from then on, as if the site lacked it.
//
// Faults for the loading tests, each by a file's name: drop(name) closes the connection
// without an answer, cut(name) sends the full length in its header and half the bytes,
// slow(name) sends the file in small pieces a few milliseconds apart.
//
// setInit(text) gives the script every page from it runs before its own: the server puts
// it first in the page's head, so that each engine runs it the same way (Chromium's,
// Firefox's and WebKit's automation have no init script in common). What the page
// reports to it (reportFromPage(), below) is in `reports`. Every answer carries a policy
// that lets the page load from this server alone, so a request to another host is
// refused and reported in any engine.
export async function serveSite(root = siteDir(), { files = new Map() } = {})
{
    const rootReal = fs.realpathSync(root);
    const hidden = new Set();
    const faults = new Map();  // name → 'drop' | 'cut' | 'slow'
    const reports = [];
    let init = '';
    let down = false;
    const server = http.createServer((request, response) => {
        if (down) {
            request.socket.destroy();
            return;
        }
        let relative;
        try {
            relative = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (relative === `${kTestPath}report` && request.method === 'POST') {
            let body = '';
            request.on('data', (d) => { body += d; });
            request.on('end', () => {
                try {
                    reports.push(JSON.parse(body));
                } catch {
                    reports.push({ kind: 'unreadable', text: body });
                }
                response.writeHead(204).end();
            });
            return;
        }
        if (relative.endsWith('/'))
            relative += 'index.html';
        const file = path.join(rootReal, path.normalize(relative));
        const name = path.basename(file);
        const inside = file.startsWith(rootReal + path.sep);
        let data;
        try {
            if (relative === `${kTestPath}init.js`)
                data = Buffer.from(init);
            else if (!inside || hidden.has(name) || request.method !== 'GET' && request.method !== 'HEAD')
                throw new Error('not served');
            else
                data = files.get(name) ?? fs.readFileSync(file);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
            return;
        }
        if (name === 'index.html' && init)
            data = Buffer.from(data.toString('utf8').replace(/<head>/i, `<head>\n<script src="${kTestPath}init.js"></script>`));
        const fault = faults.get(name);
        if (fault === 'drop') {
            request.socket.destroy();
            return;
        }
        response.writeHead(200, {
            'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
            'Content-Length': data.length,
            'Cache-Control': 'no-store',
            'Content-Security-Policy': "default-src 'self' data: blob: 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'",
        });
        if (request.method === 'HEAD') {
            response.end();
        } else if (fault === 'cut') {
            response.write(data.subarray(0, data.length >> 1), () => request.socket.destroy());
        } else if (fault === 'slow') {
            const piece = Math.max(1024, Math.ceil(data.length / 40));
            let at = 0;
            const next = () => {
                if (response.destroyed)
                    return;
                if (at >= data.length) {
                    response.end();
                    return;
                }
                response.write(data.subarray(at, at + piece));
                at += piece;
                setTimeout(next, 15);
            };
            next();
        } else {
            response.end(data);
        }
    });
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', resolve);
    });
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}/`,
        hide: (name) => hidden.add(name),
        // down(true): every request's connection is dropped unanswered, as with no network.
        down: (value) => {
            down = value;
            if (value)
                server.closeAllConnections();
        },
        show: (name) => hidden.delete(name),
        drop: (name) => faults.set(name, 'drop'),
        cut: (name) => faults.set(name, 'cut'),
        slow: (name) => faults.set(name, 'slow'),
        setInit: (text) => { init = text; },
        reports,
        close: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}

// Page-side, first of the init scripts: reports the page's errors, its warnings and every
// request it was refused to the server, so that they outlive a reload. A function
// written into the init script as text; it sees nothing of this module.
export function reportFromPage()
{
    const send = (kind, text) => {
        try {
            navigator.sendBeacon('/__sdv/report', JSON.stringify({ kind, text: String(text) }));
        } catch {
            // a page going away
        }
    };
    window.__sdvReport = send;
    addEventListener('error', (e) => send('error', e.message || e.error
        || `not loaded: ${e.target && (e.target.src || e.target.href || e.target.tagName)}`), true);
    addEventListener('unhandledrejection', (e) => send('error', (e.reason && e.reason.message) || e.reason));
    document.addEventListener('securitypolicyviolation', (e) => {
        if (!/^(https?:\/\/127\.0\.0\.1[:/]|data:|blob:|inline|eval|wasm-eval)/.test(e.blockedURI || 'inline'))
            send('foreign', e.blockedURI);
    });
    for (const level of ['error', 'warn']) {
        const write = console[level].bind(console);
        console[level] = (...args) => {
            send(level === 'warn' ? 'warning' : 'error', args.map(String).join(' '));
            write(...args);
        };
    }
}

// No service worker: each test's page comes from the test's server as it is, in every
// engine (a worker kept from an earlier page would answer for the server). The offline
// tests, which want one, do not run this.
export function noServiceWorker()
{
    if (navigator.serviceWorker)
        navigator.serviceWorker.register = () => Promise.reject(new Error('no service worker in these tests'));
}

// The page's clock, stopped: time moves only when a test asks (__sdvClock.runFor), and
// then the timers due run in their order, each after what the one before it queued.
// Date, performance.now and the timers keep this time; the real ones stay as
// __sdvClock.real. Animation frames keep the real time: the engines' own screenshots wait
// for one. As reportFromPage, a function sent as text.
export function installClock(epoch)
{
    const real = {
        setTimeout: window.setTimeout.bind(window),
        clearTimeout: window.clearTimeout.bind(window),
        now: performance.now.bind(performance),
        Date: window.Date,
    };
    let now = epoch;
    const origin = epoch;
    let nextId = 1;
    const timers = new Map();
    const add = (fn, delay, args, interval) => {
        const id = nextId++;
        const d = Math.max(0, Number(delay) || 0);
        timers.set(id, { id, at: now + d, fn, args, interval: interval ? Math.max(1, d) : 0 });
        return id;
    };
    window.setTimeout = (fn, delay, ...args) => add(fn, delay, args, false);
    window.setInterval = (fn, delay, ...args) => add(fn, delay, args, true);
    window.clearTimeout = window.clearInterval = (id) => { timers.delete(id); };
    performance.now = () => now - origin;
    const RealDate = real.Date;
    function FakeDate(...args)
    {
        if (!new.target)
            return new RealDate(now).toString();
        return args.length ? new RealDate(...args) : new RealDate(now);
    }
    FakeDate.prototype = RealDate.prototype;
    FakeDate.now = () => now;
    FakeDate.parse = RealDate.parse;
    FakeDate.UTC = RealDate.UTC;
    window.Date = FakeDate;
    const tick = () => new Promise((resolve) => {
        const c = new MessageChannel();
        c.port1.onmessage = () => resolve();
        c.port2.postMessage(0);
    });
    window.__sdvClock = {
        real,
        async runFor(ms)
        {
            const until = now + ms;
            for (let guard = 0; guard < 100000; ++guard) {
                let first = null;
                for (const t of timers.values())
                    if (t.at <= until && (!first || t.at < first.at || t.at === first.at && t.id < first.id))
                        first = t;
                if (!first)
                    break;
                now = Math.max(now, first.at);
                if (first.interval)
                    first.at += first.interval;
                else
                    timers.delete(first.id);
                try {
                    if (typeof first.fn === 'function')
                        first.fn(...first.args);
                } catch (e) {
                    real.setTimeout(() => { throw e; });
                }
                await tick();
            }
            now = until;
        },
    };
}

// Playwright's own Chromium headless, for the bench (bench/web_paint.mjs): Chromium, in a fresh profile that Playwright makes and removes. Each
// newPage() is a context of its own (its own storage), at the device-pixel ratio asked;
// every request from it to a host other than 127.0.0.1 fails and is noted in `foreign`.
// Service workers are blocked unless asked for; `touch` makes a phone's or a tablet's
// context (touch events, the viewport meta tag obeyed).
export async function launchBrowser({ extraArgs = [] } = {})
{
    const missing = missingEngine('chromium');
    if (missing)
        throw new Error(missing);
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: [...kChromiumArgs, ...extraArgs],
        ignoreDefaultArgs: ['--hide-scrollbars'] });
    return {
        browser,
        newPage: async ({ deviceScaleFactor = 1, viewport = { width: 640, height: 480 }, bypassCSP = false, touch = false,
                          serviceWorkers = false } = {}) => {
            const context = await browser.newContext({ deviceScaleFactor, viewport, locale: 'ru-RU', bypassCSP,
                hasTouch: touch, isMobile: touch, serviceWorkers: serviceWorkers ? 'allow' : 'block' });
            const foreign = [];
            await context.route((url) => url.hostname !== '127.0.0.1', (route) => {
                foreign.push(route.request().url());
                route.abort();
            });
            const page = await context.newPage();
            return { context, page, foreign };
        },
        close: () => browser.close(),
    };
}

// Waits until `predicate` (a function run in the page, given `arg`) holds, for at most
// `ms` milliseconds of real time.
export async function waitUntil(page, predicate, arg, ms = 30000)
{
    const until = Date.now() + ms;
    while (!(await page.evaluate(predicate, arg ?? null))) {
        if (Date.now() > until)
            throw new Error(`waited ${ms} ms for ${predicate.toString().slice(0, 100)}`);
        await new Promise((resolve) => setTimeout(resolve, 10));
    }
}
