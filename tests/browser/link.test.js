// The link and the server going away under the browser panel, and coming back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Rig, inPage, launchBrowser } from './rig.js';

let rig;
let browser;

before(async () => {
  rig = await Rig.start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await rig?.stop();
});

test('the simulator stopped shows the link lost; started again on its path brings it back', async () => {
  const page = await (await browser.newContext({ locale: 'en-US' })).newPage();
  await page.goto(rig.pageUrl());
  await inPage(page, 'the link up', () => document.querySelector('#link').dataset.link === 'up', null, 5000);

  await rig.stopSimulator();
  await inPage(page, 'the link lost', () => document.querySelector('#link').dataset.link === 'lost', null, 15000);
  assert.equal(await page.locator('#link').textContent(), 'Link lost, retrying');
  assert.equal(await page.getByRole('button', { name: 'HDMI' }).isDisabled(), true);
  // The lamps the device last lit are no longer known.
  const lamps = () => page.evaluate(() => [...document.querySelectorAll('[data-source]')].map((b) => b.dataset.lamp));
  assert.deepEqual(await lamps(), Array(7).fill('unknown'));
  assert.equal(await page.locator('main [aria-pressed="true"]').count(), 0);
  assert.equal(await page.locator('#brightness-value').textContent(), '–');
  assert.equal(await page.locator('#server-lost').isHidden(), true);

  // The program reopens the port once a second.
  await rig.startSimulator();
  await inPage(page, 'the link up again', () => document.querySelector('#link').dataset.link === 'up', null, 15000);
  assert.equal(await page.getByRole('button', { name: 'HDMI' }).isEnabled(), true);
  await inPage(page, 'a lamp lit again', () => document.querySelector('[data-lamp="active"]') !== null, null, 5000);
});

test('the program gone shows the server lost; the page reconnects by itself', async () => {
  const page = await (await browser.newContext({ locale: 'zh-CN' })).newPage();
  await page.goto(rig.pageUrl());
  await inPage(page, 'the link up', () => document.querySelector('#link').dataset.link === 'up', null, 5000);
  assert.match(await page.locator('#link').textContent(), /^已连接/);

  // The program ended and started again on the same port, settings and token.
  await rig.restartProgram(async () => {
    await inPage(page, 'the server lost', () => !document.querySelector('#server-lost').hidden, null, 5000);
    assert.equal(await page.locator('#server-lost').textContent(), '与服务器断开，正在重连…');
    assert.equal(await page.getByRole('button', { name: 'HDMI' }).isDisabled(), true);
  });
  await inPage(page, 'back with the link up', () => document.querySelector('#server-lost').hidden && document.querySelector('#link').dataset.link === 'up', null, 20000);
});
