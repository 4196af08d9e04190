// Mosaic Setup in the page against the real program and tarvik-sim: a value goes out only by its
// own Saving or Enter, as its one set frame, and the simulator holds it; a value out of bounds is
// refused with the dialog's text and sends nothing; Save keeps the boxes as they stand; the page
// holds the line while the section is shown, a second browser is refused, a tab closed gives it
// back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Rig, inPage, launchBrowser, until } from './rig.js';

const SET_IN3_MODE1 = /-> 7a 01 75 03 01 /;

describe('Mosaic Setup in the page', () => {
  let rig;
  let browser;
  let page;
  const errors = [];
  // The page's hold, as its answer gave it: the test reads the device through it.
  let hold = null;
  const box = (field) => page.locator(`[data-field="${field}"]`);
  const info = () => page.locator('#mosaic-info').textContent();

  before(async () => {
    rig = await Rig.start();
    browser = await launchBrowser();
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 360, height: 740 } });
    page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('response', async (response) => {
      if (response.url().endsWith('/api/v1/mosaic/hold') && response.ok()) hold = (await response.json()).hold;
    });
    // A refusal is an answer the page shows, not a fault of the page.
    page.on('console', (message) => message.type() === 'error' && !/status of 422/.test(message.text()) && errors.push(message.text()));
    await page.goto(rig.pageUrl());
    await inPage(page, 'the device shown', () => document.querySelector('#model').textContent === 'Tarvik-B', null, 5000);
  });

  after(async () => {
    await browser?.close();
    await rig?.stop();
  });

  test('opening reads Out1 and draws its windows to scale', async () => {
    await page.getByRole('button', { name: 'Mosaic setup' }).click();
    await inPage(page, 'the read ended', () => document.querySelector('#mosaic-info').textContent === 'Set Successfully', null, 8000);
    const read = (await rig.api('mosaic/read', { channel: 1, mode: (await rig.state()).mosaic_mode, hold })).body;
    assert.equal(await box('input-width').inputValue(), String(read.input.width));
    assert.equal(await box('output-vstart').inputValue(), String(read.output.vstart));
    const drawn = page.locator('[data-window="output"]');
    assert.equal(await drawn.getAttribute('width'), String(read.output.width));
    assert.equal(await page.locator('[data-preview="output"]').getAttribute('viewBox'), `0 0 ${read.resolution.width} ${read.resolution.height}`);
    assert.deepEqual(errors, []);
  });

  test('a value typed stays unsent until its Saving, then is its one frame', async () => {
    await page.getByRole('button', { name: 'Out3', exact: true }).click();
    await inPage(page, 'Out3 read', () => document.querySelector('[data-channel="3"]').getAttribute('aria-pressed') === 'true' && !document.querySelector('[data-channel="3"]').disabled, null, 8000);
    await page.getByRole('button', { name: 'Mode1', exact: true }).last().click();
    await inPage(page, 'Mode1 read', () => document.querySelector('#mosaic-info').textContent === 'Set Successfully' && document.querySelector('[data-mosaic-mode="1"]').getAttribute('aria-pressed') === 'true', null, 8000);
    const from = rig.trace.length;
    await box('input-width').fill('1000');
    // Taps on the steppers change the text only.
    await page.getByRole('button', { name: 'In_Hori_Width: one more' }).click();
    await page.getByRole('button', { name: 'In_Hori_Width: one less' }).click();
    assert.equal(await box('input-width').getAttribute('data-pending'), 'true');
    assert.equal(await box('input-width').inputValue(), '1000');
    await page.waitForTimeout(500);
    assert.equal(rig.framesSince(from, SET_IN3_MODE1).length, 0);

    await page.locator('[data-saving="input-width"]').click();
    await until('the set frame on the wire', () => rig.framesSince(from, SET_IN3_MODE1).length === 1, 5000);
    assert.match(rig.framesSince(from, SET_IN3_MODE1)[0], /-> 7a 01 75 03 01 00 03 e8 /);
    await inPage(page, 'shown sent', () => document.querySelector('[data-field="input-width"]').dataset.pending === 'false', null, 5000);
    assert.equal(await page.locator('[data-window="input"]').getAttribute('width'), '1000');
    const held = (await rig.api('mosaic/read', { channel: 3, mode: 1, hold })).body;
    assert.equal(held.input.width, 1000);
  });

  test('a value out of bounds is refused with the dialog text and sends nothing', async () => {
    const from = rig.trace.length;
    await box('input-width').fill('99999');
    await box('input-width').press('Enter');
    await inPage(page, 'the refusal', () => document.querySelector('#mosaic-info').textContent === 'Value out  of range', null, 5000);
    assert.equal(await box('input-width').inputValue(), '');
    await box('input-hstart').fill('');
    await page.locator('[data-saving="input-hstart"]').click();
    await inPage(page, 'the empty refusal', () => document.querySelector('#mosaic-info').textContent === 'Value is invalid', null, 5000);
    await page.waitForTimeout(300);
    assert.equal(rig.framesSince(from, SET_IN3_MODE1).length, 0);
  });

  test('in Chinese the section says what the dialog says', async () => {
    await page.locator('#lang-zh').click();
    assert.equal(await page.locator('#h-mosaic-setup').textContent(), '拼接设置');
    assert.equal(await page.locator('[data-saving="output-vstart"]').textContent(), '保存');
    assert.equal(await page.locator('label[for="mosaic-input-hstart"]').textContent(), '输入水平起点:');
    await box('input-width').fill('99999');
    await box('input-width').press('Enter');
    await inPage(page, 'the refusal in Chinese', () => document.querySelector('#mosaic-info').textContent === '值越界', null, 5000);
    await page.locator('#lang-en').click();
    assert.equal(await info(), 'Value out  of range');
  });

  test('Save keeps the boxes as they stand, read back through the file', async () => {
    await box('input-width').fill('1000');
    await box('input-hstart').fill('16');
    await page.locator('#mosaic-save').click();
    await inPage(page, 'saved', () => document.querySelector('#mosaic-info').textContent === 'Saved in Planinfo.ini', null, 5000);
    const file = (await rig.api('mosaic/file', { channel: 3, mode: 1, accept_resolution: true })).body;
    const shown = [];
    for (const field of ['input-width', 'input-height', 'input-hstart', 'input-vstart']) shown.push(await box(field).inputValue());
    assert.deepEqual(file.input_texts, shown);
    assert.deepEqual(errors, []);
  });

  test('a second browser is refused and told who holds the line; the tab closed gives it back', async () => {
    const state = await rig.state();
    assert.equal(state.line_holder_en, 'Mosaic Setup (browser, 127.0.0.1)');
    assert.equal(state.line_holder_zh, '拼接设置（浏览器，127.0.0.1）');
    const second = await (await browser.newContext({ locale: 'en-US', viewport: { width: 1280, height: 800 } })).newPage();
    await second.goto(rig.pageUrl());
    await inPage(second, 'the device shown', () => document.querySelector('#model').textContent === 'Tarvik-B', null, 5000);
    await second.getByRole('button', { name: 'Mosaic setup' }).click();
    await inPage(second, 'the refusal', () => document.querySelector('#mosaic-info').textContent === 'The line is held by Mosaic Setup (browser, 127.0.0.1)', null, 5000);
    assert.equal(await second.locator('#mosaic-refresh').isDisabled(), true);
    const refused = await rig.api('mosaic/read', { channel: 1, mode: 1 });
    assert.equal(refused.body.code, 'line-held');
    assert.equal(refused.body.held_at, '127.0.0.1');

    await page.context().close();
    await until('the line given back', async () => !(await rig.state()).line_held_by, 10000);
    // Shown again, the section takes the line for the second browser.
    await second.getByRole('button', { name: 'Mosaic setup' }).click();
    await inPage(second, 'the read ended', () => document.querySelector('#mosaic-info').textContent === 'Set Successfully', null, 8000);
    assert.equal((await rig.state()).line_held_by, 'mosaic-setup');
    await second.context().close();
  });
});
