// Not a test: screenshots of the browser panel connected to the simulator, at a phone's and a
// desktop's size in both languages, and the page's weight and time to its first state, measured
// in the browser on loopback. `node look.mjs [folder]` (default /tmp); the same environment as
// the tests.
import { Rig, inPage, launchBrowser } from './rig.js';

const folder = process.argv[2] || '/tmp';
// How far the page scrolls sideways: 0 at every width.
const sideways = (page) => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
const rig = await Rig.start();
const browser = await launchBrowser();
// A page of its own at `width` x `height` in `language`, the device shown.
async function openPage(width, height, language) {
  const context = await browser.newContext({ viewport: { width, height }, locale: language === 'zh' ? 'zh-CN' : 'en-US' });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log('page error:', error.message));
  await page.goto(rig.pageUrl());
  await inPage(page, 'the device shown', () => document.querySelector('#model').textContent !== '–', null, 5000);
  return { context, page };
}
try {
  // A plan in each of two kinds for the timed plans' section.
  await rig.apiCall('POST', 'plans/day', { time: '08:00:00', effect: 'Cut', source: 'HDMI' });
  await rig.apiCall('POST', 'plans/once', { time: '21:30:00', effect: 'Brightness', level: 4, date: '2027-03-09' });
  for (const [width, height] of [
    [360, 740],
    [1280, 800],
  ]) {
    for (const language of ['zh', 'en']) {
      const { context, page } = await openPage(width, height, language);
      await page.getByRole('button', { name: 'HDMI' }).click();
      await inPage(page, 'an outcome', () => document.querySelector('#outcome').dataset.kind !== 'pending', null, 5000);
      const file = `${folder}/page-${width}-${language}.png`;
      await page.screenshot({ path: file, fullPage: true });
      console.log(file, 'sideways', await sideways(page));
      // The sections of the menu.
      for (const [view, shown] of [
        ['plans', () => document.querySelectorAll('.plan-rows li').length > 0],
        ['connection', () => document.querySelector('#h-connection').textContent !== ''],
      ]) {
        await page.locator(`#menu button[data-view="${view}"]`).click();
        await inPage(page, view, shown, null, 5000);
        const shot = `${folder}/${view}-${width}-${language}.png`;
        await page.screenshot({ path: shot, fullPage: true });
        console.log(shot, 'sideways', await sideways(page));
      }
      await context.close();
    }
  }

  // Two pictures: the second source's indicator.
  {
    const context = await browser.newContext({ viewport: { width: 360, height: 740 }, locale: 'en-US' });
    const page = await context.newPage();
    await page.goto(rig.pageUrl());
    await inPage(page, 'the device shown', () => document.querySelector('#model').textContent !== '–', null, 5000);
    console.log('PIP', (await rig.api('effect', { effect: 'PIP' })).body.code);
    await inPage(page, 'PIP shown', () => document.querySelector('[data-effect="PIP"]').getAttribute('aria-pressed') === 'true', null, 5000);
    await page.waitForTimeout(1500);
    console.log(JSON.stringify(await rig.state()));
    await page.screenshot({ path: `${folder}/page-360-en-pip.png`, fullPage: true });
    console.log('PIP: sideways', await sideways(page));
    await rig.api('effect', { effect: 'Cut' });
    await context.close();
  }

  // Mosaic Setup's section, Out2 read, one value typed and not yet sent, at both sizes and in
  // both languages; and the time a value's Saving takes to its answer.
  for (const [width, height] of [
    [360, 740],
    [1280, 800],
  ]) {
    for (const language of ['zh', 'en']) {
      const { context, page } = await openPage(width, height, language);
      await page.locator('#menu [data-view="mosaic"]').click();
      await inPage(page, 'Out1 read', () => !document.querySelector('#mosaic-refresh').disabled, null, 8000);
      await page.locator('[data-channel="2"]').click();
      await inPage(page, 'Out2 read', () => !document.querySelector('#mosaic-refresh').disabled, null, 8000);
      const taps = [];
      for (let tap = 0; tap < 5; tap += 1) {
        await page.locator('[data-field="output-width"]').fill(String(900 + tap));
        const at = Date.now();
        await page.locator('[data-saving="output-width"]').click();
        await inPage(page, 'sent', () => document.querySelector('[data-field="output-width"]').dataset.pending === 'false', null, 5000);
        taps.push(Date.now() - at);
      }
      // From the answer's arrival to the output window redrawn (the page's own work, before paint).
      const redraw = await page.evaluate(async () => {
        const area = document.querySelector('[data-window="output"]');
        const answered = [];
        const fetched = window.fetch;
        window.fetch = async (...args) => {
          const response = await fetched(...args);
          const json = response.json.bind(response);
          response.json = async () => {
            const body = await json();
            answered.push(performance.now());
            return body;
          };
          return response;
        };
        // The page redraws whenever it renders: the redraw wanted is the first after the answer.
        const drawn = new Promise((resolve) =>
          new MutationObserver(() => answered.length > 0 && resolve(performance.now())).observe(area, { attributes: true }),
        );
        document.querySelector('[data-field="output-width"]').value = '800';
        document.querySelector('[data-saving="output-width"]').click();
        const at = await drawn;
        window.fetch = fetched;
        return at - answered[0];
      });
      await page.locator('[data-field="input-hstart"]').fill('64');
      const file = `${folder}/mosaic-${width}-${language}.png`;
      await page.locator('#mosaic-setup').screenshot({ path: file });
      console.log(file, 'sideways', await sideways(page), 'Saving to answer (ms)', taps.sort((a, b) => a - b).join(' '), 'redraw (ms)', redraw.toFixed(2));
      await context.close();
    }
  }

  // Fast Mosaic's section: 1X3 with typed sizes, OUT2 calculated and one Adjusted value stepped
  // and not yet sent, at a phone's, a tablet's and a desktop's size in both languages.
  for (const [width, height] of [
    [360, 740],
    [1024, 768],
    [1280, 800],
  ]) {
    for (const language of ['zh', 'en']) {
      const { context, page } = await openPage(width, height, language);
      await page.locator('#menu [data-view="fast-mosaic"]').click();
      await inPage(page, 'Detect answered', () => document.querySelector('#fm-resolution')?.textContent && !document.querySelector('#fm-detect').disabled, null, 8000);
      await page.locator('[data-preset="1X3"]').click();
      for (const [cell, typed] of ['400', '480', '400'].entries()) await page.locator(`[data-cell-width="${cell}"]`).fill(typed);
      await page.locator('[data-screen="1"]').click();
      await page.locator('#fm-auto').click();
      await inPage(page, 'calculated', () => !document.querySelector('[data-fm-set="input"]').disabled, null, 5000);
      await page.locator('[data-fm-set="input"]').click();
      await inPage(page, 'sent', () => document.querySelector('[data-fm-adjusted="inputWidth"]').dataset.pending === 'false', null, 5000);
      await page.locator('[data-fm-adjusted="outputHStart"] + .step').click();
      const file = `${folder}/fastmosaic-${width}-${language}.png`;
      await page.locator('#fast-mosaic').screenshot({ path: file });
      console.log(file, 'sideways', await sideways(page));
      await context.close();
    }
  }

  // Tap to frame on the wire, on a quiet line: from the click to the trace's stamp of the first
  // frame it sent, for Mosaic Setup's Saving and for Fast Mosaic's Set.
  {
    const stampMs = (line) => {
      const [, h, m, sec, ms] = /^(\d\d):(\d\d):(\d\d)-(\d\d\d)/.exec(line);
      return ((Number(h) * 60 + Number(m)) * 60 + Number(sec)) * 1000 + Number(ms);
    };
    const dayMs = (at) => {
      const d = new Date(at);
      return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
    };
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const tapToWire = async (page, prepare, control, pattern, done) => {
      const delays = [];
      for (let tap = 0; tap < 9; tap += 1) {
        await prepare(tap);
        await page.waitForTimeout(400);
        const from = rig.trace.length;
        const at = Date.now();
        await page.locator(control).click();
        await inPage(page, 'answered', done, null, 5000);
        const [first] = rig.framesSince(from, pattern);
        delays.push(stampMs(first) - dayMs(at));
      }
      return delays;
    };
    const { context, page } = await openPage(360, 740, 'en');
    await page.locator('#menu [data-view="mosaic"]').click();
    await inPage(page, 'Out1 read', () => !document.querySelector('#mosaic-refresh').disabled, null, 8000);
    const saving = await tapToWire(page, (tap) => page.locator('[data-field="output-width"]').fill(String(700 + tap)), '[data-saving="output-width"]', / -> 7a [0-9a-f]{2} 7d /,
      () => document.querySelector('[data-field="output-width"]').dataset.pending === 'false' && !document.querySelector('#mosaic-refresh').disabled);
    await page.locator('#menu [data-view="fast-mosaic"]').click();
    await inPage(page, 'Detect answered', () => document.querySelector('#fm-resolution')?.textContent && !document.querySelector('#fm-detect').disabled, null, 8000);
    await page.locator('#fm-auto').click();
    await inPage(page, 'calculated', () => !document.querySelector('[data-fm-set="output"]').disabled, null, 5000);
    const set = await tapToWire(page, () => page.locator('[data-fm-adjusted="outputWidth"] + .step').click(), '[data-fm-set="output"]', / -> 7a [0-9a-f]{2} 7d /,
      () => !document.querySelector('[data-fm-set="output"]').disabled && document.querySelector('[data-fm-adjusted="outputWidth"]').dataset.pending === 'false');
    console.log('tap to wire (ms): Mosaic Setup Saving', saving.join(' '), 'median', median([...saving]));
    console.log('tap to wire (ms): Fast Mosaic Set', set.join(' '), 'median', median([...set]));
    await context.close();
  }

  // The token asked for again, and the panel greyed while the timer runs.
  {
    const context = await browser.newContext({ viewport: { width: 360, height: 740 }, locale: 'zh-CN' });
    const page = await context.newPage();
    await page.goto(rig.pageUrl('00000000000000000000000000000000'));
    await inPage(page, 'the form', () => !document.querySelector('#token-form').hidden, null, 5000);
    await page.screenshot({ path: `${folder}/page-360-zh-token.png` });
    await page.locator('#token-input').fill(rig.token);
    await page.locator('#token-form button').click();
    await inPage(page, 'the device shown', () => document.querySelector('#model').textContent !== '–', null, 5000);
    await rig.api('timer/start', { kinds: ['day'] });
    await inPage(page, 'greyed', () => document.querySelector('[data-source="V1"]').disabled, null, 5000);
    await page.screenshot({ path: `${folder}/page-360-zh-timer.png`, fullPage: true });
    console.log('timer held the line: sideways', await sideways(page));
    await rig.api('timer/stop', {});
    await context.close();
  }

  // A fresh browser context: nothing cached, as a phone's first visit.
  const runs = [];
  for (let run = 0; run < 5; run += 1) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(rig.pageUrl());
    await inPage(page, 'the first state', () => performance.getEntriesByName('tarvik-first-state').length === 1, null, 5000);
    runs.push(
      await page.evaluate(() => {
        const [navigation] = performance.getEntriesByType('navigation');
        const resources = performance.getEntriesByType('resource');
        const all = [navigation, ...resources];
        return {
          files: all.map((entry) => `${new URL(entry.name).pathname} ${entry.transferSize} B, ${Math.round(entry.startTime)}-${Math.round(entry.responseEnd)} ms`).join('; '),
          transferred: all.reduce((sum, entry) => sum + entry.transferSize, 0),
          bodies: all.reduce((sum, entry) => sum + entry.encodedBodySize, 0),
          domContentLoaded: Math.round(navigation.domContentLoadedEventEnd),
          eventsOpen: Math.round(performance.getEntriesByName('tarvik-events-open')[0].startTime),
          firstState: Math.round(performance.getEntriesByName('tarvik-first-state')[0].startTime),
        };
      }),
    );
    await context.close();
  }
  console.log(runs);
} finally {
  await browser.close();
  await rig.stop();
}
