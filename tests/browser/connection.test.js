// The main window's Com_Connect group in the browser, against the real program and the simulator.
import assert from 'node:assert/strict';
import fs from 'node:fs';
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

async function openSection(page) {
  await page.goto(rig.pageUrl());
  await inPage(page, 'the menu', () => document.querySelector('#menu button[data-view="connection"]')?.textContent !== '…', null, 5000);
  await page.locator('#menu button[data-view="connection"]').click();
}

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

test('a port typed or chosen, a device id picked and Set ID: the frames go where the page says', async () => {
  const other = await rig.startAnotherSimulator('tty-id7', ['--id', '7']);
  const context = await browser.newContext({ locale: 'en-US', viewport: { width: 360, height: 740 } });
  const page = await context.newPage();
  page.on('dialog', (dialog) => dialog.accept());
  await openSection(page);
  await inPage(page, 'the port list', () => document.querySelector('#h-connection')?.textContent === 'Com_Connect', null, 5000);
  await inPage(page, 'the port in use', (tty) => document.querySelector('#port-name').value === tty, rig.tty, 5000);

  // A row of the list puts its port in the field, as the window's list does.
  const rows = await page.locator('.port-rows button').count();
  if (rows > 0) {
    await page.locator('.port-rows button').first().click();
    const first = await page.locator('.port-rows li').first().getAttribute('data-path');
    assert.equal(await page.locator('#port-name').inputValue(), first);
  }

  await page.getByRole('button', { name: 'Disconnect', exact: true }).click();
  await until('the link down', async () => !(await rig.state()).connected, 10000);
  // The other device answers to id 7 only.
  await page.locator('#device-id').selectOption('7');
  await until('id 7 in use', async () => (await rig.state()).device_id === 7, 5000);
  await page.locator('#port-name').fill(other);
  const from = rig.trace.length;
  await page.getByRole('button', { name: 'Connect', exact: true }).click();
  await until('connected on the other port', async () => {
    const state = await rig.state();
    return state.link_up && state.port === other;
  }, 20000);
  await inPage(page, 'the state shown', (tty) => document.querySelector('#port-name').value === tty, other, 5000);
  const sent = rig.framesSince(from, /-> 7a /);
  assert.ok(sent.length > 0);
  assert.deepEqual(sent.filter((line) => !/-> 7a 07 /.test(line)), []);

  // Set ID gives the device the id chosen: the frame to id 0 carries 9, and the link follows it.
  const before = rig.trace.length;
  await page.locator('#device-id').selectOption('9');
  await page.getByRole('button', { name: 'Set ID', exact: true }).click();
  await until('the Set ID frame', () => rig.framesSince(before, /-> 7a 00 23 09 /).length === 1, 10000);
  await until('the device answers to 9', async () => {
    const state = await rig.state();
    return state.device_id === 9 && state.link_up;
  }, 15000);
  const after = rig.trace.length;
  await until('polls to id 9', () => rig.framesSince(after, /-> 7a 09 /).length > 0, 10000);
  const sideways = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.equal(sideways, 0);
  await context.close();
});

test('AutoConnect and StartTimer are kept in the CONNECT section as the window keeps them', async () => {
  const context = await browser.newContext({ locale: 'zh-CN', viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await openSection(page);
  const auto = page.locator('[data-flag="auto_connect"]');
  const timer = page.locator('[data-flag="start_timer"]');
  await inPage(page, 'the flags', () => document.querySelector('[data-flag="auto_connect"]').checked, null, 5000);
  const kept = () => fs.readFileSync(rig.settings, 'utf8');
  assert.equal(await timer.isDisabled(), false);

  await auto.uncheck();
  await until('ConnectFlag=0 kept', () => /ConnectFlag=0/.test(kept()), 5000);
  await inPage(page, 'StartTimer greyed', () => document.querySelector('[data-flag="start_timer"]').disabled, null, 5000);
  // What the window would not let be made is refused, and the file stays as it was.
  const refused = await rig.apiCall('PUT', 'connect-flags', { start_timer: true });
  assert.equal(refused.status, 422);
  assert.match(kept(), /StartTimerFlag=0/);

  await auto.check();
  await inPage(page, 'StartTimer offered', () => !document.querySelector('[data-flag="start_timer"]').disabled, null, 5000);
  await timer.check();
  await until('both kept', () => /ConnectFlag=1/.test(kept()) && /StartTimerFlag=1/.test(kept()), 5000);
  assert.deepEqual((await rig.api('connect-flags')).body, { status: 'ok', code: 'ok', auto_connect: true, start_timer: true });
  await context.close();
});

test('at 320 px no view scrolls sideways and every control is at least 44 px, in both languages', async () => {
  for (const locale of ['zh-CN', 'en-US']) {
    const context = await browser.newContext({ locale, viewport: { width: 320, height: 640 } });
    const page = await context.newPage();
    await openSection(page);
    const views = await page.locator('#menu button').evaluateAll((buttons) => buttons.map((b) => b.dataset.view));
    assert.ok(views.length >= 4, views.join(' '));
    for (const view of views) {
      await page.locator(`#menu button[data-view="${view}"]`).click();
      await page.waitForTimeout(200);
      const seen = await page.evaluate(() => ({
        sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        small: [...document.querySelectorAll('button, select, input:not([type="checkbox"]):not([type="radio"]):not([type="range"]), label:has(> input[type="checkbox"])')]
          .filter((control) => control.offsetParent !== null)
          .filter((control) => control.getBoundingClientRect().height < 44 || control.getBoundingClientRect().width < 44)
          .map((control) => control.outerHTML.slice(0, 80)),
      }));
      assert.equal(seen.sideways, 0, `${locale} ${view}`);
      assert.deepEqual(seen.small, [], `${locale} ${view}`);
    }
    await context.close();
  }
});
