// Plays the page in a browser engine (SDV_ENGINE: chromium, firefox or webkit; see
// engines.mjs) for a test program that speaks to it in lines of
// JSON on stdin and stdout: one request a line ({"op":"click","form":"Form1","name":"BitBtn1"}),
// one answer a line ({"ok":true,...} or {"ok":false,"error":"..."}), in order. The ops are
// the calls of tests/game_driver.h.
//
// The page's controls are found by their component names (data-name), each inside its
// window (data-form) and its client area ([data-client]); a modal box is a
// [role=dialog][aria-modal=true]. The page's clock is the tests' own (harness.mjs), stopped:
// the timer ticks when a test asks for it. The game's files are those of the test's folder (tests/game/folder.h), written
// into the page's file system before the game starts; the tests play a build of the page
// with hooks into the game (test-site/, from tests/web/page_hooks.cpp) and no data of
// its own.
import readline from 'node:readline';
import fs from 'node:fs';
import path from 'node:path';
import { engineName, launchEngine } from './engines.mjs';
import { installClock, missingForBrowserTests, noServiceWorker, reportFromPage, serveSite, siteDir, testSiteDir, waitUntil } from './harness.mjs';
import { decodePng, pixelAt } from './png.mjs';

const kBox = '[role=dialog][aria-modal=true]';
const kTimerInterval = 500;
const kActionMilliseconds = 30;
const kEpoch = Date.UTC(2027, 0, 1, 12);

const engine = engineName();

function formSelector(form)
{
    return `[data-form="${form}"]`;
}

function controlSelector(form, name)
{
    if (!name)
        return formSelector(form);
    // "Group#1": the radio group's second item.
    const [group, item] = name.split('#');
    const named = `[data-form="${form}"] [data-name="${group}"]`;
    return item === undefined ? named : `${named} label.radio:nth-of-type(${Number(item) + 1})`;
}

function clientSelector(form)
{
    return `[data-form="${form}"] [data-client]`;
}

// A menu item by its caption, accelerator mark and all ("&Звук"); the shortcut's text
// may follow the caption.
function menuItemSelector(caption, form = 'Form1')
{
    const text = caption.replaceAll('&', '').replaceAll('"', '\\"');
    return `[data-form="${form}"] [role^=menuitem][aria-label="${text}"]`;
}

// The first element that `selector` finds, and among them the first whose text holds
// `hasText` when it is given: its box in CSS pixels of the viewport, whether it is shown,
// and its attribute `attribute`; null when there is none.
async function find(page, selector, { hasText = null, attribute = null } = {})
{
    return page.evaluate(([sel, text, attr]) => {
        const e = [...document.querySelectorAll(sel)].find((n) => text === null || n.textContent.includes(text));
        if (!e)
            return null;
        const b = e.getBoundingClientRect();
        return { x: b.x, y: b.y, width: b.width, height: b.height,
            visible: e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden',
            attribute: attr ? e.getAttribute(attr) : null };
    }, [selector, hasText, attribute]);
}

async function boxOf(page, selector, options)
{
    const b = await find(page, selector, options);
    if (!b)
        throw new Error(`nothing at ${selector}${options?.hasText ? ` with "${options.hasText}"` : ''}`);
    return b;
}

async function clickOn(page, selector, options)
{
    const b = await boxOf(page, selector, options);
    await page.click(b.x + b.width / 2, b.y + b.height / 2);
}

// Records what the page gives its audio graph: every buffer started, by its length in
// sample frames, its rate and its channels; and stamps the page's own log of its sounds
// with the time of each entry.
function recordSounds()
{
    const played = [];
    window.__sdvSounds = played;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
        const b = this.buffer;
        played.push(b ? { samples: b.length, rate: b.sampleRate, channels: b.numberOfChannels } : { samples: 0, rate: 0, channels: 0 });
        return start.apply(this, args);
    };
    let log = [];
    Object.defineProperty(window, 'sdvAudioLog', {
        configurable: true,
        get: () => log,
        set: (array) => {
            log = array;
            const push = array.push;
            array.push = (...entries) => push.apply(array, entries.map((e) => ({ ...e, at: performance.now() })));
        },
    });
}

// Puts the test's game files into the page's file system before the game starts.
function folderInstaller()
{
    window.sdvPreRun = (FS) => {
        for (const [name, base64] of Object.entries(window.__sdvFolder || {}))
            FS.writeFile('/' + name, Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
    };
}

// A control's place in its form's client area as the page laid it out; for one not
// shown, its own left, top, width and height and those of the controls it lies in.
async function placeOf(page, form, name)
{
    const place = await page.evaluate((sel) => {
        const e = document.querySelector(sel);
        if (!e)
            return null;
        const client = e.closest('[data-client]');
        if (e.getClientRects().length > 0 && client) {
            const b = e.getBoundingClientRect();
            const c = client.getBoundingClientRect();
            return { left: Math.round(b.left - c.left), top: Math.round(b.top - c.top), width: Math.round(b.width), height: Math.round(b.height) };
        }
        const px = (v) => parseFloat(v) || 0;
        let left = 0;
        let top = 0;
        for (let n = e; n && !n.matches('[data-client]'); n = n.parentElement)
            if (n.matches('[data-name]')) {
                left += px(n.style.left);
                top += px(n.style.top);
            }
        return { left, top, width: px(e.style.width), height: px(e.style.height) };
    }, controlSelector(form, name));
    if (!place)
        throw new Error(`no ${form}.${name}`);
    return place;
}

// A 300 × 200 PNG whose centred square is a 4 × 4 grid of cells, each a colour of its
// own that `shift` changes, and which the player chooses as the own set's photo.
async function choosePhoto(page, shift)
{
    const bytes = await page.evaluate(async (s) => {
        const canvas = document.createElement('canvas');
        canvas.width = 300;
        canvas.height = 200;
        const g = canvas.getContext('2d');
        g.fillStyle = 'rgb(128,128,128)';
        g.fillRect(0, 0, 300, 200);
        for (let k = 1; k <= 16; ++k) {
            const v = (k + s) % 16;
            g.fillStyle = `rgb(${40 + (v % 4) * 60},${40 + Math.floor(v / 4) * 60},${v % 2 ? 220 : 30})`;
            g.fillRect(50 + ((k - 1) % 4) * 50, Math.floor((k - 1) / 4) * 50, 50, 50);
        }
        const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
        return [...new Uint8Array(await blob.arrayBuffer())];
    }, shift);
    await page.setFiles('#custom-file', [{ name: 'photo.png', mimeType: 'image/png', buffer: Buffer.from(bytes) }]);
}

function rect(box)
{
    return { left: Math.round(box.x), top: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) };
}

// The screen in CSS pixels `clip` covers, in device pixels.
async function shotOf(page, clip)
{
    return decodePng(await page.screenshot({ clip }));
}

class Session {
    constructor()
    {
        this.browser = null;
        this.site = null;
        this.page = null;
        this.folder = null;
        this.scale = 1;
        this.answer = { kind: 'enter', button: '' };
    }

    // The scripts the page runs before its own, the test's folder among them; on the
    // site's server, the same in every engine.
    initScript()
    {
        const files = {};
        for (const name of fs.readdirSync(this.folder))
            files[name] = fs.readFileSync(path.join(this.folder, name)).toString('base64');
        const call = (fn, ...args) => `(${fn})(${args.map((a) => JSON.stringify(a)).join(', ')});\n`;
        return call(reportFromPage) + call(noServiceWorker)
            + (process.env.SDV_REAL_CLOCK ? '' : call(installClock, kEpoch + 1))
            + call(recordSounds) + call(folderInstaller)
            + `window.__sdvFolder = ${JSON.stringify(files)};\n`;
    }

    async load()
    {
        this.site.setInit(this.initScript());
        const started = () => document.body && document.body.dataset.state !== 'loading';
        // A page that is still loading 30 s on is loaded once more, as a player would
        // reload it: WebKitGTK on a loaded two-core machine has been seen to stall a
        // page's first load for good. What the page showed is said first.
        for (let attempt = 1; ; ++attempt) {
            await this.page.goto(this.site.url);
            try {
                await this.waitForStart(started);
                break;
            } catch (e) {
                const shown = await this.page.evaluate(() => ({
                    state: document.body?.dataset.state ?? null,
                    status: document.getElementById('status')?.textContent ?? null,
                })).catch((err) => String(err));
                console.error(`${engine}: the page not started after load ${attempt}: ${JSON.stringify(shown)}`);
                if (attempt === 2)
                    throw e;
            }
        }
        await this.settle();
    }

    async waitForStart(started)
    {
        try {
            await waitUntil(this.page, started, null, 10000);
        } catch {
            // The page waits for its storage on its own clock, for 3 s at most; a stopped
            // clock would wait for ever where the storage is slow to answer (WebKit under load).
            console.error(`${engine}: the page still loading after 10 s; its clock runs 3 s`);
            if (!process.env.SDV_REAL_CLOCK)
                await this.runClock(3000);
            await waitUntil(this.page, started, null, 20000);
        }
    }

    async start({ folder, scale = 1, width = 800, height = 600 } = {})
    {
        await this.stop();
        this.browser ??= await launchEngine(engine);
        this.folder = folder;
        this.scale = scale;
        const game = new Map();
        for (const name of ['sdvigayki.js', 'sdvigayki.wasm'])
            game.set(name, fs.readFileSync(path.join(testSiteDir(), name)));
        this.site = await serveSite(siteDir(), { files: game });
        this.page = await this.browser.newPage({ deviceScaleFactor: scale, viewport: { width, height } });
        await this.load();
        await this.call('sdv_test_set_timer', 0);
        return {};
    }

    async stop()
    {
        if (this.page)
            await this.page.close();
        if (this.site)
            await this.site.close();
        this.site = this.page = null;
        return {};
    }

    async quit()
    {
        await this.stop();
        if (this.browser)
            await this.browser.close();
        this.browser = null;
    }

    async runClock(ms)
    {
        if (!process.env.SDV_REAL_CLOCK)
            await this.page.evaluate((t) => window.__sdvClock.runFor(t), ms);
        else
            await new Promise((resolve) => setTimeout(resolve, ms));
    }

    // Lets the page run what an action queued, then answers the modal boxes it opened,
    // each in turn, and returns what they showed.
    async settle()
    {
        const seen = [];
        for (let round = 0; round < 50; ++round) {
            // A little of the page's time passes, as for a player between two clicks: a
            // click's sound ends. The timer is stopped unless a test runs it.
            if (!process.env.SDV_REAL_CLOCK)
                await this.runClock(kActionMilliseconds);
            // What the action queued runs; then the box it left open, if any.
            const box = await this.page.evaluate((selector) => new Promise((resolve) => {
                const c = new MessageChannel();
                c.port1.onmessage = () => {
                    const b = [...document.querySelectorAll(selector)].filter((e) => e.getClientRects().length > 0).at(-1);
                    resolve(b ? {
                        title: b.querySelector('[data-name=caption]')?.textContent ?? '',
                        text: (b.querySelector('[data-name=Text]')?.textContent ?? '').replace(/\r\n/g, '\n'),
                        icon: b.querySelector('[data-icon]')?.getAttribute('data-icon') ?? '',
                    } : null);
                };
                c.port2.postMessage(0);
            }), kBox);
            if (!box || this.answer.kind === 'leave')
                break;
            seen.push(box);
            await this.answerBox();
        }
        this.lastBoxes = seen;
        return seen;
    }

    // The topmost box, answered as the test asked.
    async answerBox()
    {
        const { kind, button } = this.answer;
        const p = this.page;
        if (kind === 'enter' || kind === 'escape')
            await p.press(kind === 'enter' ? 'Enter' : 'Escape');
        else if (kind === 'close')
            await this.clickLast(`${kBox} button[aria-label=Закрыть]`);
        else
            await this.clickLast(`${kBox} button[aria-label="${button.replaceAll('&', '')}"]`);
    }

    // The last shown element `selector` finds (the topmost box's), clicked in its middle.
    async clickLast(selector)
    {
        const b = await this.page.evaluate((sel) => {
            const e = [...document.querySelectorAll(sel)].filter((n) => n.getClientRects().length > 0).at(-1);
            if (!e)
                return null;
            const r = e.getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        }, selector);
        if (!b)
            throw new Error(`nothing shown at ${selector}`);
        await this.page.click(b.x, b.y);
    }

    async pageFile(op, name, to)
    {
        return this.page.evaluate(([f, n, t]) => {
            const fs = window.Module.FS;
            if (f === 'read')
                return [...fs.readFile('/' + n)];
            if (f === 'unlink')
                fs.unlink('/' + n);
            else if (f === 'rename')
                fs.rename('/' + n, '/' + t);
            else
                fs.writeFile('/' + n, new Uint8Array(t));
            return null;
        }, [op, name, to]);
    }

    // A function of the page's test build, called as an event would call it.
    async call(name, ...args)
    {
        return this.page.evaluate(([n, a]) => {
            const types = a.map((x) => (typeof x === 'string' ? 'string' : 'number'));
            return window.Module.ccall(n, 'number', types, a);
        }, [name, args]);
    }

    reports(kind)
    {
        return (this.site?.reports ?? []).filter((r) => r.kind === kind).map((r) => r.text);
    }

    async run(r)
    {
        const p = this.page;
        const form = r.form || 'Form1';
        const acted = async () => ({ boxes: await this.settle() });
        switch (r.op) {
        case 'ready':
            return { missing: missingForBrowserTests({ testBuild: true }), engine };
        case 'start':
            return this.start(r);
        case 'stop':
            return this.stop();

        // The folder on disk has changed already; the page's file system follows it.
        case 'removeFile':
            await this.pageFile('unlink', r.name);
            return {};
        case 'restoreFile':
            await this.pageFile('write', r.name, [...fs.readFileSync(path.join(this.folder, r.name))]);
            return {};
        case 'renameFile':
            await this.pageFile('rename', r.from, r.to);
            return {};
        case 'remakeMainForm': {
            // The page loaded again: the game started afresh on the folder as it is now.
            // A start-up failure's box is answered, and named as the test program names
            // it: the exception's kind and message.
            const saved = this.answer;
            this.answer = { kind: 'enter', button: '' };
            await this.load();
            this.answer = saved;
            const boxes = this.lastBoxes;
            if (!(await p.evaluate(() => document.body.dataset.state === 'failed'))) {
                await this.call('sdv_test_set_timer', 0);
                return { value: '', boxes };
            }
            const text = boxes.at(-1)?.text ?? '';
            const m = /^Exception (\S+) in module[^\n]*\n([\s\S]*)$/.exec(text);
            return { value: m ? `${m[1]}: ${m[2]}` : `failed: ${text}`, boxes };
        }
        case 'tick':  // one tick of the timer's handler, as the program's timer gives it
            await this.call('sdv_test_tick');
            return acted();
        case 'wait':
            await this.runClock(r.ms);
            return acted();
        case 'timerEnabled':
            return { value: (await this.call('sdv_test_state', 'timer.enabled')) === 1 };
        case 'setTimerEnabled':
            await this.call('sdv_test_set_timer', r.enabled ? 1 : 0);
            return {};
        case 'timerInterval':
            return { value: kTimerInterval };
        case 'state': {
            const value = await this.call('sdv_test_state', r.name);
            if (value === -1000000)
                throw new Error(`no state ${r.name}`);
            return { value };
        }
        case 'arrange':
            await this.call('sdv_test_arrange', r.board);
            return acted();
        case 'show':
        case 'hide':
            await this.call('sdv_test_show', r.form, r.op === 'show' ? 1 : 0);
            return acted();
        case 'exists':
            return { value: await p.evaluate((sel) => !!document.querySelector(sel), controlSelector(form, r.name)) };
        case 'shown':  // one call into the page: the soak asks this thousands of times
            return { value: await p.evaluate(([f, n]) => {
                const w = document.querySelector(`[data-form="${f}"]`);
                const e = n ? w?.querySelector(`[data-name="${n}"]`) : w;
                return !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
            }, [form, r.name]) };
        case 'enabled':
            return { value: await p.evaluate((sel) => {
                const e = document.querySelector(sel);
                return !e.matches(':disabled') && !e.closest('[aria-disabled=true], fieldset:disabled');
            }, controlSelector(form, r.name)) };
        case 'focus':
            return { value: await p.evaluate(() => {
                const e = document.activeElement;
                const f = e?.closest('[data-form]');
                if (!f)
                    return '';
                const c = e.closest('[data-name]');
                const name = c && f.contains(c) && c !== f ? c.getAttribute('data-name') : '';
                return f.getAttribute('data-form') + (name ? `.${name}` : '');
            }) };
        case 'activeForm':
            return { value: await p.evaluate(() => document.activeElement?.closest('[data-form]')?.getAttribute('data-form') ?? '') };
        case 'text':
            return { value: await p.evaluate(([f, n]) => {
                const w = document.querySelector(`[data-form="${f}"]`);
                const e = n ? w.querySelector(`[data-name="${n}"]`) : w;
                if (!n)
                    return e.querySelector('[data-name=caption]')?.textContent ?? '';
                if (e.tagName === 'TEXTAREA')
                    return e.value.replace(/\r\n/g, '\n');
                return (e.querySelector('.push-text') ?? e).textContent;
            }, [form, r.name]) };
        case 'iconText':
            return { value: await p.evaluate(() => document.title) };
        case 'hasCloseButton':
            return { value: await p.evaluate((sel) => !!document.querySelector(sel), `${formSelector(form)} button[aria-label=Закрыть]`) };
        case 'frame':
            return { value: rect(await boxOf(p, formSelector(form))) };
        case 'workArea':
            // The page's desktop: the viewport less the bar under it.
            return { value: rect(await boxOf(p, '#desktop')) };
        case 'moveBy': {
            const b = await boxOf(p, `${formSelector(form)} [data-name=caption]`);
            const x = b.x + b.width / 2;
            const y = b.y + b.height / 2;
            const points = [{ x, y }];
            for (let step = 1; step <= 4; ++step)
                points.push({ x: x + (r.dx * step) / 4, y: y + (r.dy * step) / 4 });
            await p.drag(points);
            return acted();
        }
        case 'place': {
            if (!r.name) {
                const client = await boxOf(p, clientSelector(form));
                return { value: { left: 0, top: 0, width: Math.round(client.width), height: Math.round(client.height) } };
            }
            return { value: await placeOf(p, form, r.name) };
        }
        case 'controlAt': {
            const client = await boxOf(p, clientSelector(form));
            return { value: await p.evaluate(([x, y, f]) => {
                const hit = document.elementFromPoint(x, y)?.closest('[data-name]');
                return hit && hit.closest('[data-form]')?.getAttribute('data-form') === f ? hit.getAttribute('data-name') : '';
            }, [client.x + r.x + 0.5, client.y + r.y + 0.5, form]) };
        }
        case 'tileShown':
            return { value: await p.evaluate((sel) => {
                const e = document.querySelector(sel);
                if (e.offsetParent === null)
                    return 0;
                const m = /фишка (\d+)/.exec(e.getAttribute('aria-label') || '');
                return m ? Number(m[1]) : 0;
            }, controlSelector('Form1', `Image${r.cell}`)) };
        case 'font':
            return { value: await p.evaluate((sel) => {
                const e = document.querySelector(sel);
                const s = getComputedStyle(e);
                // The classic face is drawn from its strikes, one web font for each (data-bitmap-face).
                const bitmap = e.dataset.bitmapFace !== undefined;
                return { family: bitmap ? 'MS Sans Serif' : s.fontFamily.split(',')[0].replace(/["']/g, '').trim(), pixelHeight: Math.round(parseFloat(s.fontSize)),
                    bold: Number(s.fontWeight) >= 600, italic: s.fontStyle === 'italic' };
            }, controlSelector(form, r.name)) };
        case 'tabOrder':  // the page's own order: data-tab first, in its order, then as made
            return { value: await p.evaluate((sel) => {
                const f = document.querySelector(sel);
                const stops = [...f.querySelectorAll('[data-name]')]
                    .filter((e) => e.matches('button.push, fieldset.radiogroup, textarea') && !e.closest('[role=dialog][aria-modal]'))
                    .map((e, made) => ({ name: e.getAttribute('data-name'), tab: e.dataset.tab === undefined ? -1 : Number(e.dataset.tab), made }));
                stops.sort((a, b) => (a.tab < 0) - (b.tab < 0) || a.tab - b.tab || a.made - b.made);
                return stops.map((s) => s.name);
            }, formSelector(form)) };
        case 'linesInView':
            return { value: await p.evaluate((sel) => {
                const e = document.querySelector(sel);
                const lineHeight = parseFloat(getComputedStyle(e).lineHeight) || 16;
                return Math.floor(e.clientHeight / lineHeight);
            }, controlSelector(form, r.name)) };
        case 'pixel': {  // the colour at a CSS pixel: the first of its device pixels
            const client = await boxOf(p, clientSelector(form));
            const at = r.name ? await placeOf(p, form, r.name) : { left: 0, top: 0 };
            const shot = await shotOf(p, { x: client.x + at.left + r.x, y: client.y + at.top + r.y, width: 1, height: 1 });
            return { value: pixelAt(shot, 0, 0) };
        }
        case 'inkBounds': {  // in CSS pixels: each that holds a device pixel of ink counts
            const b = await boxOf(p, r.name ? controlSelector(form, r.name) : clientSelector(form));
            const shot = await shotOf(p, b);
            const ratio = shot.width / Math.max(1, Math.round(b.width));
            const background = pixelAt(shot, 0, 0);
            let left = Infinity, top = Infinity, right = -1, bottom = -1;
            for (let y = 0; y < shot.height; ++y)
                for (let x = 0; x < shot.width; ++x)
                    if (pixelAt(shot, x, y) !== background) {
                        left = Math.min(left, x); right = Math.max(right, x);
                        top = Math.min(top, y); bottom = Math.max(bottom, y);
                    }
            if (right < 0)
                return { value: { left: 0, top: 0, width: 0, height: 0 } };
            const l = Math.floor(left / ratio), t = Math.floor(top / ratio);
            return { value: { left: l, top: t, width: Math.floor(right / ratio) - l + 1, height: Math.floor(bottom / ratio) - t + 1 } };
        }
        case 'menuChecked':
            return { value: (await boxOf(p, menuItemSelector(r.caption, form), { attribute: 'aria-checked' })).attribute === 'true' };
        case 'chooseMenu': {
            const selector = menuItemSelector(r.caption, form);
            const item = await boxOf(p, selector);
            if (!item.visible) {
                // Open the bar's menu that holds it.
                const menu = await p.evaluate((sel) => document.querySelector(sel).closest('[role=menu]')?.getAttribute('data-name') ?? '', selector);
                await clickOn(p, `[data-form="${form}"] [role=menubar] [data-name="${menu}"]`);
            }
            await clickOn(p, selector);
            return acted();
        }
        case 'playing':  // the page's own record: a sound plays from its start for its length
            return { value: await p.evaluate((player) => {
                const name = { MediaPlayer1: 'click.wav', MediaPlayer2: 'success.wav' }[player];
                const play = window.sdvAudioLog.filter((e) => e.event === 'play' && e.name.endsWith(name)).at(-1);
                return !!play && performance.now() < play.at + (play.frames / play.rate) * 1000;
            }, r.player) };

        case 'click': {  // the middle of the control, on whatever lies there
            const client = await boxOf(p, clientSelector(form));
            const at = await placeOf(p, form, r.name);
            await p.click(client.x + at.left + at.width / 2, client.y + at.top + at.height / 2);
            return acted();
        }
        case 'clickAt': {
            const client = await boxOf(p, clientSelector(form));
            await p.click(client.x + r.x + 0.5, client.y + r.y + 0.5);
            return acted();
        }
        case 'chooseItem':
            // As a player clicks it: a disabled group's item takes the click and does nothing.
            await clickOn(p, `${controlSelector(form, r.name)} label.radio`, { hasText: r.item.replaceAll('&', '') });
            return acted();
        case 'key':
            await p.press(r.key);
            return acted();
        case 'type':
            await p.type(r.text);
            return acted();
        case 'openMenu':  // a menu of the bar, left open
            await clickOn(p, `[data-form="Form1"] [role=menubar] [role=menuitem][aria-label="${r.menu.replaceAll('&', '')}"]`);
            return acted();
        case 'keyInMenu': {
            const caption = r.menu.replaceAll('&', '');
            await clickOn(p, `[data-form="Form1"] [role=menubar] [role=menuitem][aria-label="${caption}"]`);
            await p.press(r.key);
            const open = await p.evaluate(() => [...document.querySelectorAll('[data-form="Form1"] [role=menu]')]
                .some((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden'));
            if (open) {
                await p.press('Escape');
                await p.press('Escape');
            }
            return acted();
        }
        case 'answerBoxes':
            this.answer = { kind: r.answer, button: r.button || '' };
            return {};

        // The contract rows' probe (tests/web/web_probe.cpp): the test page's fixtures.
        case 'fixture':
            if (!(await this.call('sdv_test_fixture', r.name)))
                throw new Error(`no fixture ${r.name}`);
            return acted();
        case 'act': {
            // Started, then the boxes it opens answered, then its answer awaited.
            await p.evaluate((step) => {
                window.__sdvActed = window.Module.ccall('sdv_test_act', 'string', ['string'], [step], { async: true });
            }, r.step);
            const boxes = await this.settle();
            return { value: await p.evaluate(() => window.__sdvActed), boxes };
        }
        case 'count':
            return { value: await this.call('sdv_test_count', r.name) };
        case 'focusOn':
            await p.evaluate((sel) => {
                const e = document.querySelector(sel);
                (e.querySelector('input') ?? e).focus();
            }, controlSelector(form, r.name));
            return acted();
        case 'pressLosingCapture': {
            // A click whose press another window of the page takes the focus from, and goes,
            // before the release: the press handled, then the thief, then the release.
            const client = await boxOf(p, clientSelector(form));
            const at = await placeOf(p, form, r.name);
            await p.evaluate(() => window.addEventListener('pointerdown', () => {
                const thief = document.createElement('div');
                thief.tabIndex = -1;
                document.body.append(thief);
                thief.focus();
                thief.remove();
            }, { once: true }));
            await p.click(client.x + at.left + at.width / 2, client.y + at.top + at.height / 2);
            return acted();
        }
        case 'pixels': {
            const client = await boxOf(p, clientSelector(form));
            const at = r.name ? await placeOf(p, form, r.name) : { left: 0, top: 0, width: Math.round(client.width), height: Math.round(client.height) };
            const ratio = await p.evaluate(() => window.devicePixelRatio);
            if (ratio !== r.scale)
                return { value: [] };
            const shot = await shotOf(p, { x: client.x + at.left, y: client.y + at.top, width: at.width, height: at.height });
            const out = [];
            for (let y = 0; y < shot.height; ++y)
                for (let x = 0; x < shot.width; ++x)
                    out.push(pixelAt(shot, x, y));
            return { value: out };
        }

        // What only the page can tell.
        case 'sounds':
            return { value: await p.evaluate(() => window.__sdvSounds) };
        case 'audioLog':
            return { value: await p.evaluate(() => window.sdvAudioLog) };
        case 'pageText':
            return { value: await p.evaluate(() => document.body.innerText) };
        // The player's own set: a photo chosen, what the page says of it (once it says
        // what r.waitFor matches), its bar and Cancel, and the set's files in the page.
        case 'choosePhoto':
            await choosePhoto(p, r.shift);
            return {};
        case 'customSet': {
            if (r.waitFor)
                await waitUntil(p, (pattern) => new RegExp(pattern).test(document.querySelector('#custom-status').textContent), r.waitFor, 20000);
            return { value: await p.evaluate(() => {
                const status = document.querySelector('#custom-status');
                const visible = (e) => !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
                return {
                    status: status.textContent,
                    refused: status.hasAttribute('data-refused'),
                    progress: visible(document.querySelector('#custom-progress')) && visible(document.querySelector('#custom-cancel')),
                };
            }) };
        }
        case 'cancelCustomSet':
            await clickOn(p, '#custom-cancel');
            return {};
        case 'customSetFiles':  // each file's bytes, as a hash, or "-" for a file not there
            return { value: await p.evaluate(() => {
                const names = [...Array(15).keys()].map((k) => `custom${k + 1}.bmp`).concat('customall.bmp');
                return names.map((n) => {
                    let bytes;
                    try {
                        bytes = window.Module.FS.readFile('/' + n);
                    } catch {
                        return '-';
                    }
                    let h = 0x811c9dc5;
                    for (const b of bytes)
                        h = Math.imul(h ^ b, 0x01000193) >>> 0;
                    return `${bytes.length}:${h.toString(16)}`;
                }).join(' ');
            }) };
        case 'failWritingOnto':  // the page's file system refuses once to put a file by this name in place
            await p.evaluate((name) => {
                const fs = window.Module.FS;
                const rename = fs.rename;
                fs.rename = (from, to) => {
                    if (to !== '/' + name)
                        return rename.call(fs, from, to);
                    fs.rename = rename;
                    throw new fs.ErrnoError(5);
                };
            }, r.name);
            return {};
        case 'passingWindow': {  // the handlers held before, with and after a window that came and went
            const counts = [];
            for (const made of [0, 1, 0])
                counts.push(await this.call('sdv_test_passing_form', made));
            return { value: counts };
        }
        case 'screenshot': {  // a PNG of a window with a margin, or of the whole page
            const clip = r.form ? await boxOf(p, formSelector(r.form)) : null;
            const margin = r.margin ?? 8;
            const png = await p.screenshot({ clip: clip
                ? { x: Math.max(0, clip.x - margin), y: Math.max(0, clip.y - margin), width: clip.width + 2 * margin, height: clip.height + 2 * margin }
                : undefined });
            fs.writeFileSync(r.path, png);
            return {};
        }
        case 'foreign':
            return { value: this.reports('foreign') };
        case 'errors':
            return { value: [...this.reports('error'), ...this.reports('warning')] };
        default:
            throw new Error(`unknown op ${r.op}`);
        }
    }
}

const session = new Session();
// SDV_DRIVER_PROFILE=1: the time each op took, on stderr at the end.
const profile = process.env.SDV_DRIVER_PROFILE ? new Map() : null;
const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
    queue = queue.then(async () => {
        let answer;
        const began = performance.now();
        try {
            answer = { ok: true, ...(await session.run(JSON.parse(line))) };
            if (profile) {
                const op = JSON.parse(line).op;
                const p = profile.get(op) ?? { calls: 0, ms: 0 };
                profile.set(op, { calls: p.calls + 1, ms: p.ms + performance.now() - began });
            }
        } catch (e) {
            const request = (() => { try { return JSON.parse(line); } catch { return {}; } })();
            answer = { ok: false, error: `${engine}: ${request.op} ${request.name ?? ''}: ${String((e && e.message) || e).split('\n')[0]}` };
        }
        process.stdout.write(JSON.stringify(answer) + '\n');
    });
});
lines.on('close', () => {
    // A browser that does not close in time is left to the exit handlers (engines.mjs).
    setTimeout(() => process.exit(0), 20000).unref();
    queue.then(() => session.quit()).then(() => {
        if (profile)
            for (const [op, p] of [...profile].sort((a, b) => b[1].ms - a[1].ms))
                console.error(`${op}: ${p.calls} calls, ${p.ms.toFixed(0)} ms, ${(p.ms / p.calls).toFixed(2)} ms each`);
        process.exit(0);
    });
});
