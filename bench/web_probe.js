// Put first into each page the benchmark loads (bench/web_load.mjs serves it): when the
// main window is first drawn, and what each click costs up to the frame that shows both
// cells changed. The end of a frame is the task posted from its animation-frame
// callback, which runs once that frame's style, layout and paint have been handed on.
'use strict';
(function () {
  const afterFrame = (done) =>
    requestAnimationFrame(() => {
      const c = new MessageChannel();
      c.port1.onmessage = () => done(performance.now());
      c.port2.postMessage(0);
    });
  const bench = (window.__bench = { shown: 0, drawn: 0 });
  const watch = new MutationObserver(() => {
    const form = document.querySelector('[data-form=Form1]');
    if (bench.shown || !form || form.hidden || document.body.dataset.state !== 'running') return;
    bench.shown = performance.now();
    watch.disconnect();
    afterFrame((t) => {
      bench.drawn = t;
      const entries = performance.getEntriesByType('resource');
      bench.requests = entries.length + 1;
      bench.bytes = entries.reduce((sum, e) => sum + (e.encodedBodySize || 0), 0);
      bench.before = entries.filter((e) => e.responseEnd <= t).map((e) => e.name.split('/').pop());
    });
  });
  watch.observe(document, { subtree: true, childList: true, attributes: true });

  const cell = (k) => document.querySelector('[data-form=Form1] [data-name=b' + k + ']');
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  // The game's setup for a hand deal of the classic board, silent; the floors have none.
  bench.setUp = async () => {
    if (!document.querySelector('[data-form=Form1] [data-name=BitBtn1]')) return;
    while (!document.querySelector('[data-form=Form1] [data-name=Panel1]')?.hidden) await pause(50);
    const choose = (name, item) =>
      [...document.querySelectorAll('[data-form=Form1] [data-name=' + name + '] label.radio')]
        .find((l) => l.textContent.includes(item))
        .querySelector('input')
        .click();
    choose('rgtype', 'Классические');
    choose('rgchoice', 'Вручную');
    document.querySelector('[data-form=Form1] [data-name=BitBtn1]').click();
    await pause(50);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'F3', code: 'F3', bubbles: true }));
    await pause(50);
  };
  // Clicks cells 12 and 16 in turn, each moving the tile between them; for each, the
  // time from the click's dispatch to the end of the frame that shows both cells changed,
  // and to both cells' elements changed.
  bench.clicks = async (count) => {
    const times = [];
    for (let i = 0; i < count; ++i) {
      const [from, to] = i % 2 ? [16, 12] : [12, 16];
      const changed = new Set();
      const done = new Promise((resolve) => {
        const seen = (k) => (records) => {
          if (!records.length) return;
          changed.add(k);
          if (changed.size === 2) {
            const both = performance.now();
            a.disconnect();
            b.disconnect();
            afterFrame((t) => resolve([t, both]));
          }
        };
        const options = { subtree: true, childList: true, characterData: true, attributes: true };
        const a = new MutationObserver(seen(from));
        const b = new MutationObserver(seen(to));
        a.observe(cell(from), options);
        b.observe(cell(to), options);
      });
      await pause(40);
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const start = performance.now();
      cell(from).click();
      const [drawn, both] = await done;
      times.push([drawn - start, both - start]);
    }
    return times;
  };
})();
