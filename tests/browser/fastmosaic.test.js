// Fast Mosaic in the page against the real program and tarvik-sim: the 1X3 preset with typed
// sizes and Auto Calculate sends exactly the frames the dialog's core computes for the same
// inputs, and nothing before its Set buttons; one browser holds the line at a time, named by its
// address; a page gone gives the line back within ten seconds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Rig, inPage, launchBrowser, until } from './rig.js';

const framesTool = process.env.TARVIK_FAST_MOSAIC_FRAMES || path.resolve(import.meta.dirname, '../../build/tests/browser/fast_mosaic_frames');
// A window's set frames: commands 0x71 to 0x7f, odd.
const GEOMETRY_SET = /-> 7a [0-9a-f]{2} 7[13579bdf] /;
const heldBy = (state) => state.line_held_by;

describe('Fast Mosaic in the page', () => {
  let rig;
  let browser;
  let page;
  const errors = [];

  async function openPage(viewport = { width: 360, height: 740 }) {
    const context = await browser.newContext({ locale: 'en-US', viewport });
    const opened = await context.newPage();
    opened.on('pageerror', (error) => errors.push(error.message));
    await opened.goto(rig.pageUrl());
    await inPage(opened, 'the device shown', () => document.querySelector('#model').textContent === 'Tarvik-B', null, 5000);
    return opened;
  }
  const detected = (p) => inPage(p, 'Detect answered', () => document.querySelector('#fm-resolution')?.textContent && !document.querySelector('#fm-detect').disabled, null, 8000);

  before(async () => {
    rig = await Rig.start();
    browser = await launchBrowser();
    page = await openPage();
  });

  after(async () => {
    await browser?.close();
    await rig?.stop();
  });

  test('1X3 with typed sizes and Auto Calculate sends the frames of the dialog core', async () => {
    await page.getByRole('button', { name: 'Fast Mosaic' }).click();
    await detected(page);
    assert.equal((await rig.state()).line_held_by, 'fast-mosaic');
    const state = await rig.state();
    await page.locator('[data-preset="1X3"]').click();
    const widths = ['400', '480', '400'];
    for (const [cell, width] of widths.entries()) {
      await page.locator(`[data-cell-width="${cell}"]`).fill(width);
      await page.locator(`[data-cell-height="${cell}"]`).fill(String(state.height));
    }
    await page.locator('[data-screen="1"]').click();
    await page.locator('#fm-auto').click();
    await inPage(page, 'the windows calculated', () => !document.querySelector('[data-fm-set="input"]').disabled, null, 5000);
    const from = rig.trace.length;
    // The arrows change the text only: one up and one down leaves the value and sends nothing.
    await page.getByRole('button', { name: 'InputWidth +1' }).click();
    await page.getByRole('button', { name: 'InputWidth −1' }).click();
    assert.equal(await page.locator('[data-fm-adjusted="inputWidth"]').inputValue(), '0');
    await page.waitForTimeout(300);
    assert.equal(rig.framesSince(from, GEOMETRY_SET).length, 0);

    await page.locator('[data-fm-set="input"]').click();
    await until('the input window on the wire', () => rig.framesSince(from, GEOMETRY_SET).length === 4, 5000);
    await inPage(page, 'the Set ended', () => !document.querySelector('[data-fm-set="output"]').disabled, null, 5000);
    await page.locator('[data-fm-set="output"]').click();
    await until('the output window on the wire', () => rig.framesSince(from, GEOMETRY_SET).length === 8, 5000);
    const mode = String((await rig.state()).mosaic_mode);
    const core = execFileSync(framesTool, [String(state.device_id), String(state.width), String(state.height), mode, '1', '3', '1', ...widths.flatMap((w) => [w, String(state.height)])], { encoding: 'utf8' }).trim().split('\n');
    const sent = rig.framesSince(from, GEOMETRY_SET).map((line) => line.slice(line.indexOf('-> ') + 3).trim());
    assert.deepEqual(sent, core);
    await inPage(page, 'every box shown sent', () => document.querySelectorAll('#fast-mosaic [data-pending="true"]').length === 0, null, 5000);
    assert.deepEqual(errors, []);
  });

  test('a grid the device cannot drive and a screen left empty are told as the dialog tells them', async () => {
    const infoLines = () => page.locator('#fm-info p').allTextContents();
    await page.locator('#fm-rows').fill('7');
    await page.locator('#fm-columns').fill('9');
    const from = rig.trace.length;
    await page.locator('#fm-ok').click();
    const judged = (await rig.api('fast-mosaic/calculate', { rows: '7', columns: '9', cells: [], selected: 0 })).body;
    assert.equal(judged.code, 'grid-refused');
    const told = judged.grid_messages.map((message) => message.message_en);
    assert.equal(told[0], 'Sorry, Does not support the splicing Layouts (6 X 8)');
    await until('the refusal shown', async () => JSON.stringify(await infoLines()) === JSON.stringify(told), 5000);
    // The grid stays as it was.
    assert.equal(await page.locator('[data-screen]').count(), 3);

    await page.locator('[data-cell-width="0"]').fill('');
    await page.locator('#fm-auto').click();
    await until('the empty width told', async () => (await infoLines()).includes('Sorry, please complete horizontal data, or can not be calculated'), 5000);
    // As the dialog, the box is filled with what the calculation took instead.
    assert.notEqual(await page.locator('[data-cell-width="0"]').inputValue(), '');
    await page.waitForTimeout(300);
    assert.equal(rig.framesSince(from, GEOMETRY_SET).length, 0);
  });

  test('a second browser is refused while one holds the line, and told who holds it', async () => {
    const second = await openPage({ width: 1024, height: 768 });
    await inPage(second, 'the holder named at the top', () => document.querySelector('#held')?.textContent.includes('Fast Mosaic (browser, 127.0.0.1)'), null, 5000);
    await second.getByRole('button', { name: 'Fast Mosaic' }).click();
    await inPage(second, 'the refusal', () => document.querySelector('#fm-info')?.textContent === 'The line is held by Fast Mosaic (browser, 127.0.0.1)', null, 5000);
    assert.equal(await second.locator('#fm-auto').isDisabled(), true);
    const refused = await rig.api('fast-mosaic/hold', {});
    assert.equal(refused.status, 409);
    assert.equal(refused.body.code, 'line-held');
    assert.equal(refused.body.held_at, '127.0.0.1');
    await second.context().close();
  });

  test('in Chinese the section says what the dialog says', async () => {
    await page.locator('#lang-zh').click();
    assert.equal(await page.locator('#fm-auto').textContent(), '自动计算');
    assert.equal(await page.locator('[data-fm-set="output"]').textContent(), '设置');
    assert.equal(await page.locator('[data-fm-caption="input"]').textContent(), '输入（窗口号：OUT2）');
    await page.locator('#lang-en').click();
    assert.equal(await page.locator('#fm-detect').textContent(), 'Detect');
  });

  test('the tab closed gives the line back, and a hold never renewed ends within 10 s', async () => {
    await page.context().close();
    await until('the line given back', async () => heldBy(await rig.state()) === null, 10000);
    // A page that goes without a word (a phone locked, a network lost): the lease alone ends it.
    const taken = await rig.api('fast-mosaic/hold', {});
    assert.equal(taken.status, 200);
    const start = Date.now();
    await until('the lease run out', async () => heldBy(await rig.state()) === null, 10000);
    assert.ok(Date.now() - start >= taken.body.lease_ms - 1000, 'not before the lease ran out');
    assert.equal((await rig.api('fast-mosaic/hold', { hold: taken.body.hold })).body.code, 'hold-ended');
    // The panel goes on with the device by itself.
    assert.equal((await rig.api('brightness', { level: 9 })).status, 200);
  });
});
