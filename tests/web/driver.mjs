// Plays the page in headless Chromium for a test program that speaks to it in lines of
// JSON on stdin and stdout: one request a line ({"op":"click","name":"BitBtn1"}), one
// answer a line ({"ok":true,...} or {"ok":false,"error":"..."}), in order.
//
// The page's controls are found by their component names (data-name), each inside its
// window (data-form); a modal box is a [role=dialog][aria-modal=true]. The page's clock is
// Playwright's, run forward by "tick", so the splash's ticks come when a test asks for them.
import readline from 'node:readline';
import { launchBrowser, missingForBrowserTests, serveSite, siteDir } from './harness.mjs';

const kBox = '[role=dialog][aria-modal=true]';

function control(page, name, form = 'Form1')
{
    return page.locator(`[data-form="${form}"] [data-name="${name}"]`).first();
}

// A menu item by its caption, accelerator mark and all ("&Звук"); the shortcut's text
// may follow the caption.
function menuItem(page, form, caption)
{
    const text = caption.replaceAll('&', '').replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    return page.locator(`[data-form="${form}"] [role^=menuitem]`)
        .filter({ hasText: new RegExp(`^\\s*${text}(\\s|$)`) }).first();
}

// Records what the page gives its audio graph: every buffer started, by its length in
// sample frames, its rate and its channels.
function recordSounds()
{
    const played = [];
    window.__sdvSounds = played;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
        const b = this.buffer;
        played.push(b ? { samples: b.length, rate: b.sampleRate, channels: b.numberOfChannels } : { samples: 0 });
        return start.apply(this, args);
    };
}

class Session {
    constructor()
    {
        this.browser = null;
        this.context = null;
        this.site = null;
        this.page = null;
        this.answer = null;  // the button a modal box is answered with; null leaves it open
        this.errors = [];
    }

    async open({ missing = [], query = '', width = 640, height = 480, scale = 1 } = {})
    {
        await this.closePage();
        this.browser ??= await launchBrowser();
        this.site = await serveSite(siteDir(), { hidden: missing });
        const { context, page } = await this.browser.newPage({ deviceScaleFactor: scale, viewport: { width, height } });
        this.context = context;
        this.page = page;
        this.errors = [];
        page.on('pageerror', (e) => this.errors.push(String(e)));
        await page.clock.install();
        await page.addInitScript(recordSounds);
        await page.goto(this.site.url + (query ? `?${query}` : ''));
        await page.locator('[data-form="Form1"], [data-startup-failed]').first().waitFor({ state: 'attached' });
        return {};
    }

    async closePage()
    {
        if (this.context)
            await this.context.close();
        if (this.site)
            await this.site.close();
        this.context = this.site = this.page = null;
    }

    async quit()
    {
        await this.closePage();
        if (this.browser)
            await this.browser.close();
        this.browser = null;
    }

    // Lets the page run what an action queued, then answers the modal boxes it opened,
    // each in turn, and returns what they showed.
    async settle()
    {
        const seen = [];
        for (;;) {
            await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
            await this.page.clock.runFor(1);
            const box = this.page.locator(kBox).last();
            if (this.answer === null || (await box.count()) === 0 || !(await box.isVisible()))
                break;
            seen.push(await this.describeBox(box));
            const button = box.getByRole('button', { name: this.answer, exact: true });
            if ((await button.count()) === 0)
                throw new Error(`no button "${this.answer}" in the box "${seen.at(-1).title}"`);
            await button.click();
        }
        return seen;
    }

    async describeBox(box)
    {
        return box.evaluate((b) => ({
            title: (b.querySelector('[data-name=caption], .caption, h1, h2')?.textContent ?? '').trim(),
            text: (b.querySelector('[data-name=message], .message, p')?.textContent ?? '').trim(),
            icon: b.querySelector('[data-icon]')?.getAttribute('data-icon') ?? '',
            buttons: [...b.querySelectorAll('button')].map((x) => x.textContent.trim()),
            focused: document.activeElement && b.contains(document.activeElement)
                ? document.activeElement.textContent.trim() : '',
        }));
    }

    async run(request)
    {
        const p = this.page;
        const form = request.form || 'Form1';
        switch (request.op) {
        case 'ready':
            return { missing: missingForBrowserTests() };
        case 'open':
            return this.open(request);
        case 'close':
            await this.closePage();
            return {};
        case 'answer':  // the button every modal box from now on is answered with ("" leaves them)
            this.answer = request.button || null;
            return {};
        case 'click':
            await control(p, request.name, form).click();
            return { boxes: await this.settle() };
        case 'clickAt':  // a point of the form's client area, on whatever lies there
            await p.locator(`[data-form="${form}"] [data-client]`).first().click({ position: { x: request.x, y: request.y } });
            return { boxes: await this.settle() };
        case 'choose': {
            const item = control(p, request.name, form).locator('input[type=radio]').nth(request.index);
            await item.click();
            return { boxes: await this.settle() };
        }
        case 'key':  // Playwright's key names: "F2", "Alt+и", "Tab", "Enter"
            await p.keyboard.press(request.key);
            return { boxes: await this.settle() };
        case 'menu': {  // a menu command by its caption ("&Звук"), picked with the mouse
            if (request.parent)
                await menuItem(p, form, request.parent).click();
            await menuItem(p, form, request.caption).click();
            return { boxes: await this.settle() };
        }
        case 'tick':  // the page's clock run forward
            await p.clock.runFor(request.ms);
            return { boxes: await this.settle() };
        case 'shown': {
            const c = control(p, request.name, form);
            return { value: (await c.count()) > 0 && await c.isVisible() };
        }
        case 'enabled':
            return { value: await control(p, request.name, form).isEnabled() };
        case 'text':
            return { value: await control(p, request.name, form).evaluate((e) =>
                'value' in e && e.tagName !== 'BUTTON' ? e.value : e.textContent) };
        case 'focused':
            return { value: await p.evaluate(() => document.activeElement?.closest('[data-name]')?.getAttribute('data-name') ?? '') };
        case 'itemIndex':
            return { value: await control(p, request.name, form).evaluate((e) =>
                [...e.querySelectorAll('input[type=radio]')].findIndex((r) => r.checked)) };
        case 'checked':  // a menu command's check mark
            return { value: await menuItem(p, form, request.caption).getAttribute('aria-checked') === 'true' };
        case 'tileOf':  // the tile a picture cell shows, by its accessible name "фишка N"; 0 when none
            return { value: await control(p, request.name, form).evaluate((e) => {
                const m = /фишка (\d+)/.exec(e.getAttribute('aria-label') || '');
                return m ? Number(m[1]) : 0;
            }) };
        case 'pixel': {  // what the screen shows at a point of a control, as 0xRRGGBB
            const box = await control(p, request.name, form).boundingBox();
            const shot = await p.screenshot({ clip: { x: box.x + request.x, y: box.y + request.y, width: 1, height: 1 }, scale: 'css' });
            return { value: await p.evaluate(async (bytes) => {
                const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
                const canvas = new OffscreenCanvas(1, 1);
                const g = canvas.getContext('2d');
                g.drawImage(bitmap, 0, 0);
                const [r, gr, b] = g.getImageData(0, 0, 1, 1).data;
                return (r << 16) | (gr << 8) | b;
            }, [...shot]) };
        }
        case 'place': {  // a control's place in its form's client area, in CSS pixels
            const c = await control(p, request.name, form).boundingBox();
            const client = await p.locator(`[data-form="${form}"] [data-client]`).first().boundingBox();
            return { value: { x: c.x - client.x, y: c.y - client.y, width: c.width, height: c.height } };
        }
        case 'sounds':  // what the audio graph was given since the page opened
            return { value: await p.evaluate(() => window.__sdvSounds) };
        case 'pageText':
            return { value: await p.evaluate(() => document.body.innerText) };
        case 'errors':
            return { value: this.errors };
        default:
            throw new Error(`unknown op ${request.op}`);
        }
    }
}

const session = new Session();
const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on('line', (line) => {
    queue = queue.then(async () => {
        let answer;
        try {
            answer = { ok: true, ...(await session.run(JSON.parse(line))) };
        } catch (e) {
            answer = { ok: false, error: String(e && e.message || e).split('\n')[0] };
        }
        process.stdout.write(JSON.stringify(answer) + '\n');
    });
});
lines.on('close', () => {
    queue.then(() => session.quit()).then(() => process.exit(0));
});
