// Every screen of the page at a device-pixel ratio of 2 is its ratio-1 screen enlarged
// pixel for pixel: texts, lines and pictures on whole device pixels, nothing smoothed or
// joined another way when the pixels are denser. Each screen is played twice through the
// tests' driver, at ratios 1 and 2, on the game's own pictures; a screen that differs
// leaves both and the difference in SDV_GRID_OUT (default: a folder in the system's
// temporary one). In the engine SDV_ENGINE names (engines.mjs); exits 77 (skipped) where
// the browser build or the engine is missing. Not yet among ctest's tests: the centred
// texts (push buttons' captions, the memos' lines, the radio items in Firefox and WebKit)
// still fall on half pixels, and it fails on each screen; run it by hand:
//   SDV_ENGINE=firefox node tests/web/pixel_grid_test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { engineName } from './engines.mjs';
import { missingForBrowserTests, sourceDir } from './harness.mjs';
import { decodePng, encodePng, enlarge } from './png.mjs';

const missing = missingForBrowserTests({ testBuild: true });
if (missing) {
    console.log(`Skipped: ${missing}`);
    process.exit(77);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const engine = engineName();
const out = process.env.SDV_GRID_OUT || fs.mkdtempSync(path.join(os.tmpdir(), `sdv-grid-${engine}-`));
fs.mkdirSync(out, { recursive: true });

// A driver of its own for each ratio, spoken to in its JSON lines.
function driverAt(scale)
{
    const child = spawn('node', [path.join(here, 'driver.mjs')], { stdio: ['pipe', 'pipe', 'inherit'] });
    const answers = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
    const call = async (request) => {
        child.stdin.write(JSON.stringify(request) + '\n');
        const answer = JSON.parse((await answers.next()).value);
        if (!answer.ok)
            throw new Error(`${request.op}: ${answer.error}`);
        return answer;
    };
    return { scale, call, close: () => { child.stdin.end(); } };
}
const drivers = [driverAt(1), driverAt(2)];
after(() => drivers.forEach((d) => d.close()));

// Each screen: the steps that lead to it from the setup screen, as driver requests.
const choose = (name, item) => ({ op: 'chooseItem', form: 'Form1', name, item });
const click = (name, form = 'Form1') => ({ op: 'click', form, name });
const kScreens = [
    ['setup', []],
    ['classic', [choose('rgchoice', 'Вручную'), click('BitBtn1'), click('b12')]],
    ['car', [choose('rgtype', 'Графические'), choose('rgbmp', 'БМВ'), choose('rgchoice', 'Вручную'), click('BitBtn1')]],
    ['help-menu', [{ op: 'openMenu', menu: '&Справка' }]],
    ['about', [{ op: 'chooseMenu', caption: '&О программе' }]],
    ['how-to-play', [{ op: 'key', key: 'F1' }]],
    ['confirmation', [choose('rgchoice', 'Вручную'), click('BitBtn1'), click('Button2'),
        { op: 'arrange', board: '1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14' },
        { op: 'answerBoxes', answer: 'leave' }, click('b16')]],
    ['startup-failure', [{ op: 'removeFile', name: 'click.wav' }, { op: 'answerBoxes', answer: 'leave' },
        { op: 'remakeMainForm' }]],
];

async function screenOf(d, name, steps)
{
    await d.call({ op: 'start', folder: path.join(sourceDir, 'data'), scale: d.scale, width: 640, height: 480 });
    for (let tick = 0; tick < 11; ++tick)
        await d.call({ op: 'tick' });
    for (const step of steps)
        await d.call(step);
    const file = path.join(out, `${name}-x${d.scale}.png`);
    await d.call({ op: 'screenshot', path: file });
    await d.call({ op: 'answerBoxes', answer: 'enter' });
    return decodePng(fs.readFileSync(file));
}

for (const [name, steps] of kScreens)
    test(`${engine}: ${name} at ratio 2 is its ratio-1 screen doubled`, async () => {
        const [one, two] = await Promise.all(drivers.map((d) => screenOf(d, name, steps)));
        const doubled = enlarge(one, 2);
        assert.equal(two.width, doubled.width);
        assert.equal(two.height, doubled.height);
        let wrong = 0;
        let first = null;
        const diff = new Uint8Array(two.data.length);
        for (let i = 0; i < two.data.length; i += 4) {
            const same = two.data[i] === doubled.data[i] && two.data[i + 1] === doubled.data[i + 1] && two.data[i + 2] === doubled.data[i + 2];
            diff.set(same ? [two.data[i] >> 2, two.data[i + 1] >> 2, two.data[i + 2] >> 2, 255] : [255, 0, 255, 255], i);
            if (!same) {
                ++wrong;
                first ??= { x: (i / 4) % two.width, y: Math.floor(i / 4 / two.width) };
            }
        }
        if (wrong)
            fs.writeFileSync(path.join(out, `${name}-difference.png`), encodePng({ width: two.width, height: two.height, data: diff }));
        assert.equal(wrong, 0, `${wrong} device pixels differ, the first at (${first?.x}, ${first?.y}); see ${out}`);
    });
