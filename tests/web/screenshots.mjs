// Screenshots of the page in each engine at device-pixel ratios 1 and 2, scroll bars as a
// player sees them: the setup screen, a classic and a car deal, About, How-to-play and the
// confirmation box, played through the tests' driver on the game's own pictures and
// sounds, into OUTPUT_FOLDER/<engine>/.
//   node tests/web/screenshots.mjs [OUTPUT_FOLDER] [ENGINE…]   (default: build-web/screenshots, all three)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { kEngines } from './engines.mjs';
import { missingForBrowserTests, sourceDir } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || path.join(sourceDir, 'build-web/screenshots'));
const engines = process.argv.length > 3 ? process.argv.slice(3) : kEngines;
for (const engine of engines) {
    const missing = missingForBrowserTests({ testBuild: true, engine });
    if (missing) {
        console.error(missing);
        process.exit(1);
    }
}

let driver;
let answers;
async function call(request)
{
    driver.stdin.write(JSON.stringify(request) + '\n');
    const { value } = await answers.next();
    const answer = JSON.parse(value);
    if (!answer.ok)
        throw new Error(`${request.op}: ${answer.error}`);
    return answer;
}
const choose = (name, item) => call({ op: 'chooseItem', form: 'Form1', name, item });
const click = (name, form = 'Form1') => call({ op: 'click', form, name });

for (const engine of engines) {
    const folder = path.join(out, engine);
    fs.mkdirSync(folder, { recursive: true });
    driver = spawn('node', [path.join(here, 'driver.mjs')], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, SDV_ENGINE: engine } });
    answers = readline.createInterface({ input: driver.stdout })[Symbol.asyncIterator]();
    for (const scale of [1, 2]) {
        const shot = (name, form) => call({ op: 'screenshot', path: path.join(folder, `${name}-x${scale}.png`), form });
        await call({ op: 'start', folder: path.join(sourceDir, 'data'), scale, width: 640, height: 480 });
        for (let tick = 0; tick < 11; ++tick)
            await call({ op: 'tick' });
        await shot('setup', 'Form1');
        await choose('rgchoice', 'Автоматически');
        await click('BitBtn1');
        await shot('classic', 'Form1');
        await click('button1');
        await choose('rgtype', 'Графические');
        await choose('rgbmp', 'БМВ');
        await click('BitBtn1');
        await shot('car', 'Form1');
        await call({ op: 'chooseMenu', caption: '&О программе' });
        await shot('about', 'Form2');
        await click('button1', 'Form2');
        await call({ op: 'key', key: 'F1' });
        await shot('how-to-play', 'Form3');
        await click('Button1', 'Form3');
        await click('button1');
        await choose('rgtype', 'Классические');
        await choose('rgchoice', 'Вручную');
        await click('BitBtn1');
        await click('Button2');
        // One move from the swapped end position: 14 into the bottom-right cell asks.
        await call({ op: 'arrange', board: '1 2 3 4 / 5 6 7 8 / 9 10 11 12 / 13 15 . 14' });
        await call({ op: 'answerBoxes', answer: 'leave' });
        await click('b16');
        await shot('confirmation');
        await call({ op: 'answerBoxes', answer: 'enter' });
        await call({ op: 'stop' });
    }
    driver.stdin.end();
    await new Promise((resolve) => driver.once('exit', resolve));
}
console.log(`Screenshots in ${out}`);
