// The three browser engines the tests play the page in, behind one small interface, so
// that driver.mjs and the other tests say what a player does and not how each engine's
// automation does it:
//   chromium  Debian's chromium, headless, through playwright-core (CDP);
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over WebDriver BiDi;
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver and selenium-webdriver
//             (W3C WebDriver), on an X display of its own (Xvfb -displayfd).
// None of them downloads a browser or a driver: each is given by its path.
//
// launchEngine(name) gives { name, newPage({ deviceScaleFactor, viewport }), close() }; a
// page gives goto, evaluate (a function and one JSON argument, run in the page; a
// promise it returns is awaited), press (Playwright's key names, "Alt+F2"), type,
// click, pointerDown, pointerUp, drag, screenshot (a PNG of the viewport in device pixels, or of a clip of it
// given in CSS pixels), setFiles (a file input's files) and close. Scripts to run before
// the page's own and the page's clock are the server's business (harness.mjs), the same
// for every engine.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const kEngines = ['chromium', 'firefox', 'webkit'];

// SDV_ENGINE chooses; Chromium when it is not set.
export function engineName()
{
    const name = process.env.SDV_ENGINE || 'chromium';
    if (!kEngines.includes(name))
        throw new Error(`SDV_ENGINE=${name}: not one of ${kEngines.join(', ')}`);
    return name;
}

function onPath(names)
{
    for (const dir of (process.env.PATH || '').split(path.delimiter))
        for (const name of names) {
            const candidate = path.join(dir || '.', name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {
                // not here
            }
        }
    return null;
}

function executable(variable, names)
{
    if (process.env[variable])
        return fs.existsSync(process.env[variable]) ? process.env[variable] : null;
    return onPath(names);
}

// WebKitGTK's MiniBrowser lives beside the library, not on PATH.
function findMiniBrowser()
{
    if (process.env.SDV_MINIBROWSER)
        return fs.existsSync(process.env.SDV_MINIBROWSER) ? process.env.SDV_MINIBROWSER : null;
    for (const dir of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib', '/usr/libexec'])
        for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
            const candidate = path.join(dir, api, 'MiniBrowser');
            if (fs.existsSync(candidate))
                return candidate;
        }
    return null;
}

// The browser on PATH (SDV_CHROMIUM names another), or null.
export function findChromium()
{
    return executable('SDV_CHROMIUM', ['chromium', 'chromium-browser']);
}

const kNeeds = {
    chromium: { module: 'playwright-core', find: findChromium, what: 'no chromium on PATH (Debian package chromium)' },
    firefox: { module: 'puppeteer-core', find: () => executable('SDV_FIREFOX', ['firefox-esr', 'firefox']), what: 'no firefox-esr on PATH (Debian package firefox-esr)' },
    webkit: {
        module: 'selenium-webdriver',
        find: () => (executable('SDV_WEBKITWEBDRIVER', ['WebKitWebDriver']) && findMiniBrowser() && onPath(['Xvfb']) ? 'yes' : null),
        what: 'no WebKitWebDriver, MiniBrowser or Xvfb (Debian packages webkit2gtk-driver, xvfb)',
    },
};

// Why `name` cannot run here, or null when it can.
export function missingEngine(name)
{
    const need = kNeeds[name];
    if (!fs.existsSync(path.join(here, 'node_modules', need.module)))
        return `no ${need.module} in ${here}/node_modules (npm ci there; scripts/bootstrap.sh test does)`;
    return need.find() ? null : need.what;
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

// "Alt+Shift+F2" → { modifiers: ['Alt', 'Shift'], key: 'F2' }; "+" alone is a key.
function splitKey(combo)
{
    const parts = combo.split('+');
    const key = parts.pop() || '+';
    return { modifiers: parts.filter((p) => p), key };
}

// --- Chromium ---------------------------------------------------------------------

async function launchChromium({ extraArgs = [] } = {})
{
    const { chromium } = await import('playwright-core');
    const browser = await chromium.launch({
        executablePath: kNeeds.chromium.find(),
        headless: true,
        args: [...kChromiumArgs, ...extraArgs],
        // A player sees scroll bars; Playwright hides them unless told.
        ignoreDefaultArgs: ['--hide-scrollbars'],
    });
    return {
        name: 'chromium',
        newPage: async ({ deviceScaleFactor = 1, viewport = { width: 640, height: 480 } } = {}) => {
            const context = await browser.newContext({ deviceScaleFactor, viewport, locale: 'ru-RU' });
            const page = await context.newPage();
            return {
                goto: async (url) => { await page.goto(url); },
                evaluate: (fn, arg) => page.evaluate(fn, arg),
                press: (key) => page.keyboard.press(key),
                type: (text) => page.keyboard.type(text),
                click: (x, y) => page.mouse.click(x, y),
                pointerDown: async (x, y) => {
                    await page.mouse.move(x, y);
                    await page.mouse.down();
                },
                pointerUp: async (x, y) => {
                    await page.mouse.move(x, y);
                    await page.mouse.up();
                },
                drag: async (points) => {
                    await page.mouse.move(points[0].x, points[0].y);
                    await page.mouse.down();
                    for (const p of points.slice(1))
                        await page.mouse.move(p.x, p.y);
                    await page.mouse.up();
                },
                screenshot: ({ clip } = {}) => page.screenshot({ clip }),
                setFiles: (selector, files) => page.locator(selector).setInputFiles(
                    files.map((f) => ({ name: f.name, mimeType: f.mimeType, buffer: f.buffer }))),
                close: () => context.close(),
            };
        },
        close: () => browser.close(),
    };
}

// --- Firefox ----------------------------------------------------------------------

// Playwright's key names are the DOM's `key` values, as Puppeteer's are, but for the
// letters Puppeteer wants the character.
function puppeteerKey(key)
{
    if (key === 'Space')
        return ' ';
    return /^Key[A-Z]$/.test(key) ? key.slice(3).toLowerCase() : key;
}

async function launchFirefox()
{
    const { default: puppeteer } = await import('puppeteer-core');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sdv-firefox-'));
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: kNeeds.firefox.find(),
        headless: true,
        protocol: 'webDriverBiDi',
        userDataDir: profile,
        extraPrefsFirefox: {
            'intl.accept_languages': 'ru-RU',
            // Sounds start from the test's clicks, as in Chromium.
            'media.autoplay.default': 0,
            'media.autoplay.blocking_policy': 0,
            // The page's keys are the page's: F1 opens no help, Alt no menu bar, F3 no find,
            // F10 no menu bar.
            'ui.key.menuAccessKeyFocuses': false,
            'browser.ctrlTab.sortByRecentlyUsed': false,
            'toolkit.telemetry.reportingpolicy.firstRun': false,
            'browser.shell.checkDefaultBrowser': false,
            'network.proxy.type': 0,
            // Scroll bars that take room, as the classic ones do, and stay shown.
            'widget.gtk.overlay-scrollbars.enabled': false,
            'layout.testing.overlay-scrollbars.always-visible': false,
        },
    });
    return {
        name: 'firefox',
        newPage: async ({ deviceScaleFactor = 1, viewport = { width: 640, height: 480 } } = {}) => {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setViewport({ width: viewport.width, height: viewport.height, deviceScaleFactor });
            const withModifiers = async (combo, act) => {
                const { modifiers, key } = splitKey(combo);
                for (const m of modifiers)
                    await page.keyboard.down(m);
                await act(puppeteerKey(key));
                for (const m of modifiers.reverse())
                    await page.keyboard.up(m);
            };
            return {
                goto: async (url) => { await page.goto(url, { waitUntil: 'load' }); },
                evaluate: (fn, arg) => page.evaluate(fn, arg),
                press: (combo) => withModifiers(combo, (key) => page.keyboard.press(key)),
                type: (text) => page.keyboard.type(text),
                click: (x, y) => page.mouse.click(x, y),
                pointerDown: async (x, y) => {
                    await page.mouse.move(x, y);
                    await page.mouse.down();
                },
                pointerUp: async (x, y) => {
                    await page.mouse.move(x, y);
                    await page.mouse.up();
                },
                drag: async (points) => {
                    await page.mouse.move(points[0].x, points[0].y);
                    await page.mouse.down();
                    for (const p of points.slice(1))
                        await page.mouse.move(p.x, p.y);
                    await page.mouse.up();
                },
                screenshot: async ({ clip } = {}) => Buffer.from(await page.screenshot({ clip, type: 'png' })),
                setFiles: async (selector, files) => {
                    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sdv-upload-'));
                    const paths = files.map((f) => {
                        const p = path.join(dir, f.name);
                        fs.writeFileSync(p, f.buffer);
                        return p;
                    });
                    const input = await page.$(selector);
                    await input.uploadFile(...paths);
                },
                close: () => context.close(),
            };
        },
        close: async () => {
            await browser.close();
            fs.rmSync(profile, { recursive: true, force: true });
        },
    };
}

// --- WebKit -----------------------------------------------------------------------

// An X server of our own, on the display number it chooses itself.
async function startXvfb()
{
    // Xvfb writes the display number it took to the pipe on its fd 3.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1440x24', '-nolisten', 'tcp'],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const display = await new Promise((resolve, reject) => {
        let text = '';
        xvfb.stdio[3].on('data', (d) => {
            text += d;
            if (text.includes('\n'))
                resolve(`:${text.trim()}`);
        });
        xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it gave a display`)));
    });
    // A driver that ends without closing leaves no X server behind.
    const orphan = () => xvfb.kill();
    process.once('exit', orphan);
    return { display, close: () => { process.off('exit', orphan); xvfb.kill(); } };
}

// WebKitWebDriver on a port of its own; a device-pixel ratio is GTK's whole-window scale,
// so each ratio has its driver.
async function startWebKitWebDriver(display, scale)
{
    const net = await import('node:net');
    const port = await new Promise((resolve) => {
        const s = net.createServer();
        s.listen(0, '127.0.0.1', () => {
            const p = s.address().port;
            s.close(() => resolve(p));
        });
    });
    const driver = spawn(executable('SDV_WEBKITWEBDRIVER', ['WebKitWebDriver']), [`--port=${port}`, '--host=127.0.0.1'], {
        stdio: 'ignore',
        env: { ...process.env, DISPLAY: display, GDK_SCALE: String(scale), GDK_DPI_SCALE: '1', GDK_BACKEND: 'x11',
            // No compositing: the screenshots are the window's own pixels.
            LC_ALL: 'C.UTF-8', LANGUAGE: 'ru' },
    });
    const url = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100; ++i) {
        try {
            const r = await fetch(`${url}/status`);
            if (r.ok)
                break;
        } catch {
            // not up yet
        }
        await new Promise((r) => setTimeout(r, 50));
    }
    const orphan = () => driver.kill();
    process.once('exit', orphan);
    return { url, close: () => { process.off('exit', orphan); driver.kill(); } };
}

// Selenium's names of the keys Playwright names.
async function seleniumKey(name)
{
    const { Key } = await import('selenium-webdriver');
    const map = {
        Enter: Key.ENTER, Escape: Key.ESCAPE, Tab: Key.TAB, Space: ' ', ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
        ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, Backspace: Key.BACK_SPACE, Delete: Key.DELETE,
        Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN,
        Alt: Key.ALT, Shift: Key.SHIFT, Control: Key.CONTROL, Meta: Key.META,
    };
    if (map[name] !== undefined)
        return map[name];
    const f = /^F(\d+)$/.exec(name);
    if (f)
        return Key[`F${f[1]}`];
    if (/^Key[A-Z]$/.test(name))
        return name.slice(3).toLowerCase();
    if (/^Digit\d$/.test(name))
        return name.slice(5);
    return name;
}

async function launchWebKit()
{
    const { Builder, Origin } = await import('selenium-webdriver');
    const x = await startXvfb();
    const drivers = new Map();  // scale → WebKitWebDriver
    const sessions = new Set();
    const driverFor = async (scale) => {
        if (!drivers.has(scale))
            drivers.set(scale, await startWebKitWebDriver(x.display, scale));
        return drivers.get(scale);
    };
    return {
        name: 'webkit',
        newPage: async ({ deviceScaleFactor = 1, viewport = { width: 640, height: 480 } } = {}) => {
            const server = await driverFor(deviceScaleFactor);
            const capabilities = {
                browserName: 'MiniBrowser',
                'webkitgtk:browserOptions': {
                    binary: findMiniBrowser(),
                    args: ['--automation', '--autoplay-policy=allow', '--enable-webaudio=true', '--enable-html5-local-storage=true',
                        '--enable-developer-extras=false', '--enable-smooth-scrolling=false'],
                },
            };
            const driver = await new Builder().usingServer(server.url).withCapabilities(capabilities).build();
            sessions.add(driver);
            await driver.manage().setTimeouts({ script: 120000, pageLoad: 120000 });
            // The window's size is the viewport's and what the window's frame takes.
            const fit = async () => {
                for (let i = 0; i < 4; ++i) {
                    const inner = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
                    if (inner[0] === viewport.width && inner[1] === viewport.height)
                        return;
                    const rect = await driver.manage().window().getRect();
                    await driver.manage().window().setRect({ x: 0, y: 0, width: rect.width + viewport.width - inner[0], height: rect.height + viewport.height - inner[1] });
                }
            };
            await driver.get('about:blank');
            await fit();
            const evaluate = async (fn, arg) => {
                // The answer crosses as JSON text: WebKitWebDriver fails on some values
                // it serialises itself ("Could not parse script result").
                const text = await driver.executeAsyncScript(
                    `const done = arguments[arguments.length - 1];
                     const send = (a) => done(JSON.stringify(a));
                     try {
                         Promise.resolve((${fn})(arguments[0])).then((v) => send({ value: v === undefined ? null : v }), (e) => send({ error: String((e && e.stack) || e) }));
                     } catch (e) { send({ error: String((e && e.stack) || e) }); }`, arg === undefined ? null : arg);
                const answer = typeof text === 'string' ? JSON.parse(text) : null;
                if (answer && answer.error !== undefined)
                    throw new Error(answer.error);
                return answer ? answer.value : undefined;
            };
            const keys = async (combo, act) => {
                const { modifiers, key } = splitKey(combo);
                let a = driver.actions({ async: true });
                for (const m of modifiers)
                    a = a.keyDown(await seleniumKey(m));
                a = await act(a, await seleniumKey(key));
                for (const m of modifiers.reverse())
                    a = a.keyUp(await seleniumKey(m));
                await a.perform();
            };
            const at = (p) => ({ x: Math.round(p.x), y: Math.round(p.y), origin: Origin.VIEWPORT });
            return {
                goto: async (url) => { await driver.get(url); },
                evaluate,
                press: (combo) => keys(combo, (a, k) => a.keyDown(k).keyUp(k)),
                type: async (text) => {
                    let a = driver.actions({ async: true });
                    for (const c of text)
                        a = a.keyDown(c).keyUp(c);
                    await a.perform();
                },
                click: (x, y) => driver.actions({ async: true }).move(at({ x, y })).press().release().perform(),
                pointerDown: (x, y) => driver.actions({ async: true }).move(at({ x, y })).press().perform(),
                pointerUp: (x, y) => driver.actions({ async: true }).move(at({ x, y })).release().perform(),
                drag: async (points) => {
                    let a = driver.actions({ async: true }).move(at(points[0])).press();
                    for (const p of points.slice(1))
                        a = a.move({ ...at(p), duration: 10 });
                    await a.release().perform();
                },
                screenshot: async ({ clip } = {}) => {
                    // Two frames first: under load WebKit can give the frame before the
                    // last change was painted.
                    await evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
                    const whole = Buffer.from(await driver.takeScreenshot(), 'base64');
                    if (!clip)
                        return whole;
                    const { decodePng, encodePng, cropImage } = await import('./png.mjs');
                    const image = decodePng(whole);
                    const ratio = image.width / viewport.width;
                    return encodePng(cropImage(image, Math.round(clip.x * ratio), Math.round(clip.y * ratio),
                        Math.round(clip.width * ratio), Math.round(clip.height * ratio)));
                },
                setFiles: async (selector, files) => {
                    const { By } = await import('selenium-webdriver');
                    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sdv-upload-'));
                    const input = await driver.findElement(By.css(selector));
                    for (const f of files) {
                        const p = path.join(dir, f.name);
                        fs.writeFileSync(p, f.buffer);
                        await input.sendKeys(p);
                    }
                },
                close: async () => {
                    sessions.delete(driver);
                    await driver.quit().catch(() => {});
                },
            };
        },
        close: async () => {
            for (const s of sessions)
                await s.quit().catch(() => {});
            for (const d of drivers.values())
                d.close();
            x.close();
        },
    };
}

// The engine `name` started, headless or on its own X display.
export async function launchEngine(name = engineName(), options = {})
{
    const missing = missingEngine(name);
    if (missing)
        throw new Error(`${name}: ${missing}`);
    if (name === 'chromium')
        return launchChromium(options);
    if (name === 'firefox')
        return launchFirefox(options);
    return launchWebKit(options);
}
