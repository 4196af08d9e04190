// The main window's Com_Connect group in the browser, against the real program and the simulator.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Rig, inPage, launchBrowser, until } from './rig.js';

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

test('the connection section lists the ports in the window\'s words; Disconnect and Connect', async () => {
  const context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 360, height: 740 } });
  const page = await context.newPage();
  await page.goto(rig.pageUrl());
  await inPage(page, 'the menu', () => document.querySelector('#menu button[data-view="connection"]')?.textContent !== '…', null, 5000);
  await page.locator('#menu button[data-view="connection"]').click();
  assert.equal(await page.locator('#h-connection').textContent(), '连接串口');
  // Each of the system's ports, as GET /api/v1/ports gives them.
  const listed = (await rig.api('ports')).body.ports.map((port) => port.path);
  assert.deepEqual(await page.locator('.port-rows li').evaluateAll((rows) => rows.map((row) => row.dataset.path)), listed);
  assert.equal(await page.getByRole('button', { name: '连接', exact: true }).isDisabled(), true);

  await page.getByRole('button', { name: '断开连接', exact: true }).click();
  await until('the link down', async () => !(await rig.state()).link_up, 10000);
  await inPage(page, 'Connect enabled', () => !document.querySelector('[data-verb="connect"]').disabled, null, 5000);

  await page.locator('#lang-en').click();
  await page.getByRole('button', { name: 'Connect', exact: true }).click();
  await until('the link up again', async () => (await rig.state()).link_up, 20000);
  await inPage(page, 'Disconnect enabled', () => !document.querySelector('[data-verb="disconnect"]').disabled, null, 20000);
  const sideways = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.equal(sideways, 0);
  await context.close();
});
