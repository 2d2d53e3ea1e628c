// What every browser test shares: the built site served on 127.0.0.1, and Debian's
// Chromium started headless through playwright-core, in a profile of its own.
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

// The browser on PATH (SDV_CHROMIUM names another), or null. playwright-core downloads none.
export function findChromium()
{
    if (process.env.SDV_CHROMIUM)
        return fs.existsSync(process.env.SDV_CHROMIUM) ? process.env.SDV_CHROMIUM : null;
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir || '.', name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    }
    return null;
}

// Why the browser tests cannot run here, or null when they can.
export function missingForBrowserTests({ testBuild = false } = {})
{
    if (testBuild && !fs.existsSync(path.join(testSiteDir(), 'sdvigayki.wasm')))
        return `no test build of the page in ${testSiteDir()} (scripts/bootstrap.sh test builds it)`;
    if (!fs.existsSync(path.join(here, 'node_modules/playwright-core')))
        return `no playwright-core in ${here}/node_modules (npm ci there; scripts/bootstrap.sh test does)`;
    if (!fs.existsSync(path.join(siteDir(), 'index.html')))
        return `no site in ${siteDir()} (scripts/bootstrap.sh web builds it)`;
    if (!findChromium())
        return 'no chromium on PATH (Debian package chromium)';
    return null;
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

// A static server of `root` on 127.0.0.1, on a port the system chooses. `files` (name →
// bytes) stands in for the site's game files: a request whose last part is one of those
// names gets those bytes, wherever the site keeps them. hide(name) answers a file's
// name with 404 from then on, as if the site lacked it.
export async function serveSite(root = siteDir(), { files = new Map() } = {})
{
    const rootReal = fs.realpathSync(root);
    const hidden = new Set();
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
        if (relative.endsWith('/'))
            relative += 'index.html';
        const file = path.join(rootReal, path.normalize(relative));
        const name = path.basename(file);
        const inside = file.startsWith(rootReal + path.sep);
        let data;
        try {
            if (!inside || hidden.has(name) || request.method !== 'GET' && request.method !== 'HEAD')
                throw new Error('not served');
            data = files.get(name) ?? fs.readFileSync(file);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
            return;
        }
        response.writeHead(200, {
            'Content-Type': kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream',
            'Content-Length': data.length,
            'Cache-Control': 'no-store',
        });
        response.end(request.method === 'HEAD' ? undefined : data);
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
        close: () => new Promise((resolve) => {
            server.closeAllConnections();
            server.close(resolve);
        }),
    };
}

export const kChromiumArgs = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
    '--no-default-browser-check',
    // Sounds start from the test's clicks without waiting for a real gesture's activation.
    '--autoplay-policy=no-user-gesture-required',
];

// Chromium headless, in a fresh profile that Playwright makes and removes. Each
// newPage() is a context of its own (its own storage), at the device-pixel ratio asked;
// every request from it to a host other than 127.0.0.1 fails and is noted in `foreign`.
// Service workers are blocked unless asked for; `touch` makes a phone's or a tablet's
// context (touch events, the viewport meta tag obeyed).
export async function launchBrowser({ extraArgs = [] } = {})
{
    const executablePath = findChromium();
    if (!executablePath)
        throw new Error('no chromium on PATH');
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({ executablePath, headless: true, args: [...kChromiumArgs, ...extraArgs] });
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
