// The Program dialog's plan pages in the browser, against the real program and the simulator.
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

async function openPlans(locale, viewport) {
  const context = await browser.newContext({ locale, viewport });
  const page = await context.newPage();
  await page.goto(rig.pageUrl());
  await inPage(page, 'the menu', () => document.querySelector('#menu button[data-view="plans"]')?.textContent !== '…', null, 5000);
  await page.locator('#menu button[data-view="plans"]').click();
  await inPage(page, 'the plan pages', () => document.querySelectorAll('.kind-tabs [role="tab"]').length === 4, null, 5000);
  return { context, page };
}

function daySection() {
  const text = fs.readFileSync(rig.settings, 'latin1');
  return text.slice(text.indexOf('[DAYTIME]')).split(/\r?\n\[/)[0];
}

const message = (page) => page.locator('#plans-view .plan-message');

test('a day plan added, refused too close, modified and deleted from the page', async () => {
  const { context, page } = await openPlans('en-US', { width: 360, height: 740 });
  assert.equal(await page.locator('#panel').isVisible(), false);
  assert.equal(await page.getByRole('tab', { name: 'DayPlan' }).getAttribute('aria-selected'), 'true');

  await page.locator('#plans-view input[name="time"]').fill('10:15:00');
  await page.locator('#plans-view select[name="source"]').selectOption('HDMI');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await inPage(page, 'the new row', () => document.querySelector('.plan-rows li')?.textContent === 'Time0  10:15:00  Cut  HDMI', null, 5000);
  // Written as the Program dialog writes it.
  assert.match(daySection(), /^\[DAYTIME\]\r?\nTime0=10:15: 0,0,5\r?\n?$/);
  assert.match(fs.readFileSync(rig.settings, 'latin1'), /daytimecount=1/);

  // Within 10 s of it: the dialog's own refusal, the list as it was.
  await page.locator('#plans-view input[name="time"]').fill('10:15:08');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await inPage(page, 'the refusal', () => document.querySelector('.plan-message').dataset.kind === 'error', null, 5000);
  assert.equal(
    await message(page).textContent(),
    'Sorry, opertion is invalid due to that the minimal time interval between a new plan and a exsisted one is 10 seconds',
  );
  assert.equal(await page.locator('.plan-rows li').count(), 1);

  // Modify: the row chosen fills the editor; Brightness takes a level instead of a source.
  await page.locator('.plan-rows li').first().click();
  assert.equal(await page.locator('#plans-view input[name="time"]').inputValue(), '10:15:00');
  await page.locator('#plans-view input[value="Brightness"]').check();
  assert.equal(await page.locator('#plans-view select[name="source"]').isVisible(), false);
  await page.locator('#plans-view select[name="level"]').selectOption('12');
  await page.getByRole('button', { name: 'Modify', exact: true }).click();
  await inPage(page, 'the row changed', () => document.querySelector('.plan-rows li')?.textContent === 'Time0  10:15:00  Brightness  12', null, 5000);
  assert.match(daySection(), /Time0=10:15: 0,2,12/);

  // Delete asks the page's question first; declined, nothing changes.
  const asked = [];
  page.once('dialog', (dialog) => {
    asked.push(dialog.message());
    dialog.dismiss();
  });
  await page.locator('.plan-rows li').first().click();
  await page.getByRole('button', { name: 'Delete', exact: true }).click();
  await until('the question asked', () => asked.length === 1, 5000);
  assert.deepEqual(asked, ['Are you Sure  want to delete the current timing settings? ']);
  assert.equal(await page.locator('.plan-rows li').count(), 1);
  page.once('dialog', (dialog) => dialog.accept());
  await page.getByRole('button', { name: 'Delete', exact: true }).click();
  await inPage(page, 'the row deleted', () => document.querySelectorAll('.plan-rows li').length === 0, null, 5000);
  assert.match(fs.readFileSync(rig.settings, 'latin1'), /daytimecount=0/);
  await context.close();
});

test('a week plan in Chinese: the dialog\'s words and its refusal in Chinese', async () => {
  const { context, page } = await openPlans('zh-CN', { width: 1280, height: 800 });
  assert.equal(await page.locator('#menu button[data-view="plans"]').textContent(), '任务');
  await page.getByRole('tab', { name: '周定时' }).click();
  for (const time of ['07:00:00', '07:00:05']) {
    await page.locator('#plans-view input[name="time"]').fill(time);
    await page.locator('#plans-view select[name="weekday"]').selectOption('3');
    await page.getByRole('button', { name: '添加', exact: true }).click();
    await inPage(page, 'an answer', () => document.querySelector('.plan-message').dataset.kind !== 'pending', null, 5000);
  }
  assert.equal(await page.locator('.plan-rows li').first().textContent(), 'Time0  3Wed  07:00:00  Cut  V1');
  assert.equal(await message(page).textContent(), '对不起，操作不成功，因新添加的定时器与已存定时器之间最小时间间隔为10秒');
  await context.close();
});

test('the plan pages fit a 320 px phone: nothing sideways, every control 44 px', async () => {
  const { context, page } = await openPlans('en-US', { width: 320, height: 640 });
  for (const kind of ['DayPlan', 'WeekPlan', 'MonthPlan', 'One_Time Plan']) {
    await page.getByRole('tab', { name: kind }).click();
    const sideways = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(sideways, 0, kind);
    const boxes = await page.evaluate(() =>
      [...document.querySelectorAll('#menu button, #plans-view button, #plans-view select, #plans-view input:not([type="radio"]), #plans-view .effects-choice label, .plan-rows li')]
        .filter((element) => element.offsetParent !== null)
        .map((element) => [element.outerHTML.slice(0, 60), element.getBoundingClientRect().toJSON()]),
    );
    // The menu's two entries, four tabs, three buttons, the time, the value, three effects at least.
    assert.ok(boxes.length >= 14, `${kind}: ${boxes.length} controls`);
    assert.deepEqual(boxes.filter(([, box]) => box.height < 44 || box.width < 44).map(([html]) => html), [], kind);
    assert.ok(boxes.every(([, box]) => box.right <= 320), kind);
  }
  await context.close();
});
