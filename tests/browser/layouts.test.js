// The Wall layouts dialog in the browser, against the fast service and the simulator: a job's
// pacing is not what these tests check, what the pages show of it is.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Rig, inPage, launchBrowser } from './rig.js';

let rig;
let browser;

before(async () => {
  rig = await Rig.start({ fast: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await rig?.stop();
});

async function openLayouts(locale, viewport) {
  const context = await browser.newContext({ locale, viewport });
  const page = await context.newPage();
  await page.goto(rig.pageUrl());
  await inPage(page, 'the menu', () => document.querySelector('#menu button[data-view="layouts"]')?.textContent !== '…', null, 5000);
  await page.locator('#menu button[data-view="layouts"]').click();
  await inPage(page, 'the section', () => document.querySelector('#h-layouts').textContent !== '', null, 5000);
  return { context, page };
}

const info = (page) => page.locator('#layouts-view .layout-info span');
const kept = (name) => path.join(path.dirname(rig.settings), 'layouts', `${name}.ini`);
const infoIs = (page, what, pattern) =>
  inPage(page, what, ([source, flags]) => new RegExp(source, flags).test(document.querySelector('.layout-info span').textContent), [pattern.source, pattern.flags], 15000);

test('a wall read and saved from one page, its progress followed by a second page', async () => {
  const one = await openLayouts('en-US', { width: 360, height: 740 });
  const two = await openLayouts('zh-CN', { width: 1280, height: 800 });
  const { page } = one;

  // Cancelled between two exchanges: nothing kept.
  await page.locator('input[name="layout-name"]').fill('Cut short');
  await page.getByRole('button', { name: 'Read wall and save' }).click();
  await inPage(page, 'the job running', () => !document.querySelector('[data-op="cancel"]').disabled, null, 5000);
  await page.getByRole('button', { name: 'Cancel' }).click();
  await infoIs(page, 'the cancel', /^Cancelled: nothing was saved$/);
  assert.equal(fs.existsSync(kept('Cut short')), false);

  await page.locator('input[name="layout-name"]').fill('Stage A');
  await page.getByRole('button', { name: 'Read wall and save' }).click();
  // The other page sees the job from its events, in its own language.
  await inPage(
    two.page,
    'the progress in the second page',
    () => document.querySelector('progress').value > 2 && /Out\d+/.test(document.querySelector('.progress-text').textContent),
    null,
    10000,
  );
  assert.equal(await two.page.locator('[data-op="read_save"]').isDisabled(), true);
  assert.equal(await page.locator('[data-op="cancel"]').isEnabled(), true);
  await infoIs(page, 'the save', /^Saved “Stage A”: \d+ windows of \d+ channels/);
  await infoIs(two.page, 'the save in Chinese', /^已保存“Stage A”：/);
  assert.equal(fs.existsSync(kept('Stage A')), true);
  for (const { page: shown } of [one, two]) {
    await inPage(shown, 'the new row', () => document.querySelector('.layout-list tr[data-name="Stage A"]') !== null, null, 5000);
    assert.equal(await shown.locator('[data-op="cancel"]').isDisabled(), true);
  }
  await one.context.close();
  await two.context.close();
});

test('a change at the device shown by Compare, and Put back sends only that value', async () => {
  const { context, page } = await openLayouts('en-US', { width: 1280, height: 800 });
  const held = (await rig.api('mosaic/read', { channel: 1, mode: 0 })).body;
  const width = held.output.width;
  const changed = await rig.api('mosaic/set', { channel: 1, mode: 0, field: 'output-width', value: String(width - 16) });
  assert.equal(changed.status, 200, JSON.stringify(changed.body));

  await page.locator('.layout-list tr[data-name="Stage A"]').click();
  await page.getByRole('button', { name: 'Compare', exact: true }).click();
  await infoIs(page, 'the comparison', /“Stage A”/);
  const rows = await page.locator('.differences tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
  assert.deepEqual(rows, [['Out1', 'Mode0', 'Output', 'Width', String(width), String(width - 16), '']]);
  assert.deepEqual(
    await page.locator('.differences th').allTextContents(),
    ['Channel', 'Mode', 'Window', 'Value', 'Layout', 'Device', 'Note'],
  );

  const from = rig.trace.length;
  let asked = null;
  page.once('dialog', (dialog) => {
    asked = dialog.message();
    dialog.accept();
  });
  await page.getByRole('button', { name: 'Put back' }).click();
  await infoIs(page, 'the put-back', /^Sent 1 value; the device now holds “Stage A”/);
  assert.equal(asked, 'Send the values of “Stage A” that the device does not hold?');
  // One set frame: Out_Hori_Width (125) of Out1 in Mode0, nothing else set.
  const sets = rig.framesSince(from, /-> 7a 01 7[13579bdf] /);
  assert.equal(sets.length, 1, sets.join('\n'));
  assert.match(sets[0], /-> 7a 01 7d 01 00 /);
  assert.equal((await rig.api('mosaic/read', { channel: 1, mode: 0 })).body.output.width, width);
  await context.close();
});

test('an upload of a damaged file is refused with the dialog\'s text in both languages; a sound one saved back and deleted', async () => {
  const { context, page } = await openLayouts('en-US', { width: 320, height: 740 });
  await page.locator('#layouts-view input[type="file"]').setInputFiles({
    name: 'broken.ini',
    mimeType: 'text/plain',
    buffer: Buffer.from('[LAYOUT]\r\nModel=0\r\n[MODE0]\r\nIn1=1,2,3,4\r\n'),
  });
  await infoIs(page, 'the refusal', /^In “broken”, \[MODE0\] lacks Out1$/);
  assert.equal(await page.locator('.layout-info').getAttribute('data-kind'), 'error');
  assert.equal(fs.existsSync(kept('broken')), false);
  await page.locator('#lang-zh').click();
  await infoIs(page, 'the refusal in Chinese', /^“broken”的\[MODE0\]中缺少Out1$/);
  assert.equal(await page.getByRole('button', { name: '打开文件...' }).isVisible(), true);

  // A sound file is kept under its name, saved back to a file as the program writes it, and
  // deleted after the dialog's question.
  await page.locator('#layouts-view input[type="file"]').setInputFiles({
    name: 'Side.ini',
    mimeType: 'text/plain',
    buffer: Buffer.from('[MODE0]\r\nIn2=960,540,0,0\r\nOut2=960,540,0,0\r\n'),
  });
  await infoIs(page, 'the file opened', /^已打开“Side”$/);
  assert.equal(fs.existsSync(kept('Side')), true);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: '保存到文件...' }).click()]);
  assert.equal(download.suggestedFilename(), 'Side.ini');
  const saved = fs.readFileSync(await download.path(), 'utf8');
  assert.equal(saved, (await rig.api('layouts/Side/file')).body.file);
  assert.match(saved, /In2=960,540,0,0/);
  let asked = null;
  page.once('dialog', (dialog) => {
    asked = dialog.message();
    dialog.accept();
  });
  await page.getByRole('button', { name: '删除' }).click();
  await infoIs(page, 'the delete', /^已删除“Side”$/);
  assert.equal(asked, '删除布局“Side”？');
  assert.equal(fs.existsSync(kept('Side')), false);
  assert.equal(await page.locator('.layout-list tr[data-name="Side"]').count(), 0);

  // At 320 px nothing scrolls sideways and every control is at least 44 px high.
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
  const low = await page.evaluate(() =>
    [...document.querySelectorAll('#layouts-view button, #layouts-view input:not([type="file"]), .layout-list tbody tr')]
      .filter((element) => element.getBoundingClientRect().height < 44)
      .map((element) => element.outerHTML.slice(0, 60)),
  );
  assert.deepEqual(low, []);
  await context.close();
});
