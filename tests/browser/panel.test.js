// The browser panel against the real program and tarvik-sim: what it shows, what its presses put
// on the wire, and what it greys out.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Rig, inPage, launchBrowser, until } from './rig.js';

// The brightness frame carries twice the level.
function byteOf(level) {
  return (level * 2).toString(16).padStart(2, '0');
}

describe('browser panel', () => {
  let rig;
  let browser;
  let page;
  const errors = [];

  before(async () => {
    rig = await Rig.start();
    browser = await launchBrowser();
    const context = await browser.newContext({ locale: 'en-US' });
    page = await context.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    await page.goto(rig.pageUrl());
  });

  after(async () => {
    await browser?.close();
    await rig?.stop();
  });

  test('loads with the token in the fragment and shows the connected device', async () => {
    await inPage(page, 'the model shown', () => document.querySelector('#model').textContent === 'Tarvik-B', null, 5000);
    assert.equal(await page.locator('#link').getAttribute('data-link'), 'up');
    assert.equal(await page.locator('#link').textContent(), 'Connected');
    assert.equal(await page.locator('#port').textContent(), rig.tty);
    assert.equal(await page.locator('#firmware').textContent(), (await rig.state()).firmware);
    // The token left the address bar and stayed in the browser's storage.
    assert.equal(new URL(page.url()).hash, '');
    assert.equal(await page.evaluate(() => localStorage.getItem('tarvik.token')), rig.token);
    assert.equal(await page.locator('#token-form').isHidden(), true);
    assert.equal(await page.getByRole('button', { name: 'HDMI' }).isEnabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Forget token' }).isVisible(), true);
    assert.deepEqual(errors, []);
  });

  test('a press of HDMI puts its frame on the wire and the indicator follows', async () => {
    // Away from HDMI first, so that the indicator has something to follow.
    assert.equal((await rig.api('source', { source: 'V1' })).status, 200);
    await inPage(page, 'V1 active', () => document.querySelector('[data-source="V1"]').dataset.lamp === 'active', null, 3000);
    const from = rig.trace.length;
    await page.getByRole('button', { name: 'HDMI' }).click();
    await until('the HDMI frame on the wire', () => rig.framesSince(from, /-> 7a 01 17 /).length === 1, 5000);
    await inPage(
      page,
      'the HDMI indicator lit',
      () => {
        const hdmi = document.querySelector('[data-source="HDMI"]');
        return hdmi.dataset.lamp === 'active' && hdmi.getAttribute('aria-pressed') === 'true';
      },
      null,
      3000,
    );
    assert.equal(await page.locator('[data-source="V1"]').getAttribute('data-lamp'), 'off');
    // The lamp follows the status the moment it is read; the answer comes once the exchange's
    // closing pause is over.
    await inPage(page, 'the press answered', () => document.querySelector('#outcome').textContent === 'HDMI: answered', null, 3000);
  });

  test('the slider sends the level where it stops as one brightness frame', async () => {
    const from = rig.trace.length;
    const before = (await rig.state()).brightness;
    const level = before === 9 ? 5 : 9;
    // fill() moves a range input in one go and fires input then change, as a released thumb does.
    await page.locator('#brightness').fill(String(level));
    const hex = byteOf(level);
    await until('one brightness frame', () => rig.framesSince(from, /-> 7a 01 41 /).length === 1, 5000);
    assert.match(rig.framesSince(from, /-> 7a 01 41 /)[0], new RegExp(`-> 7a 01 41 ${hex} `));
    await until('the device reports the new level', async () => (await rig.state()).brightness === level, 5000);
    await inPage(page, 'the level shown', (want) => document.querySelector('#brightness-value').textContent === String(want), level, 3000);
  });

  test('one step down sends the level below the one shown', async () => {
    const shown = Number(await page.locator('#brightness-value').textContent());
    const from = rig.trace.length;
    await page.getByRole('button', { name: 'One step darker' }).click();
    const hex = byteOf(shown - 1);
    await until('the brightness frame one below', () => rig.framesSince(from, new RegExp(`-> 7a 01 41 ${hex} `)).length === 1, 5000);
    await inPage(page, 'its outcome', (want) => document.querySelector('#outcome').textContent === want, `Brightness ${shown - 1}: answered`, 5000);
  });

  test('a change made by another client shows within a second', async () => {
    const now = (await rig.state()).source;
    const other = now === 'SDI' ? 'DVI' : 'SDI';
    const outcome = await page.locator('#outcome').textContent();
    const answer = await rig.api('source', { source: other });
    assert.equal(answer.status, 200);
    await inPage(page, `${other} lit`, (name) => document.querySelector(`[data-source="${name}"]`).dataset.lamp === 'active', other, 1000);
    // The page's outcome line is for its own presses only.
    assert.equal(await page.locator('#outcome').textContent(), outcome);
  });

  test('a wrong token is refused and the form asks again; the right one gets in', async () => {
    const context = await browser.newContext({ locale: 'en-US' });
    const wrong = await context.newPage();
    await wrong.goto(rig.pageUrl('0123456789abcdef0123456789abcdef'));
    await inPage(wrong, 'the token form shown', () => !document.querySelector('#token-form').hidden, null, 5000);
    assert.equal(await wrong.locator('#token-message').textContent(), 'Wrong token: enter it again');
    assert.equal(await wrong.locator('#panel').isHidden(), true);
    assert.equal(await wrong.evaluate(() => localStorage.getItem('tarvik.token')), null);
    await wrong.getByLabel('Token').fill(rig.token);
    await wrong.getByRole('button', { name: 'OK' }).click();
    await inPage(wrong, 'the device shown', () => document.querySelector('#model').textContent === 'Tarvik-B', null, 5000);
    assert.equal(await wrong.evaluate(() => localStorage.getItem('tarvik.token')), rig.token);
    // A press refused for its token (the token renewed in the dialog meanwhile, say) asks again.
    await wrong.route('**/api/v1/source', (route) =>
      route.continue({ headers: { ...route.request().headers(), authorization: 'Bearer ffffffffffffffffffffffffffffffff' } }),
    );
    await wrong.getByRole('button', { name: 'HDMI' }).click();
    await inPage(wrong, 'the token form shown again', () => !document.querySelector('#token-form').hidden, null, 5000);
    assert.equal(await wrong.locator('#token-message').textContent(), 'Wrong token: enter it again');
    assert.equal(await wrong.evaluate(() => localStorage.getItem('tarvik.token')), null);
    await context.close();
  });

  test('the timer running greys the panel on the page, all but Stop', async () => {
    const started = await rig.api('timer/start', { kinds: ['day'] });
    assert.equal(started.status, 200, JSON.stringify(started.body));
    await inPage(page, 'the panel greyed', () => document.querySelector('[data-source="HDMI"]').disabled, null, 3000);
    const disabled = await page.evaluate(() =>
      [...document.querySelectorAll('main button, main input')].filter((e) => !e.disabled).map((e) => e.id || e.textContent),
    );
    assert.deepEqual(disabled, ['stop']);
    assert.equal(await page.locator('#timer-state').textContent(), 'running');
    const state = await rig.state();
    assert.equal(state.timer_day, true);
    for (const kind of ['day', 'week', 'month', 'once']) {
      assert.equal(await page.locator(`[data-kind="${kind}"]`).isChecked(), state[`timer_${kind}`], kind);
    }
    await page.getByRole('button', { name: 'Stop' }).click();
    await inPage(page, 'the panel offered again', () => !document.querySelector('[data-source="HDMI"]').disabled, null, 5000);
    assert.equal(await page.getByRole('button', { name: 'Stop' }).isDisabled(), true);
    assert.equal((await rig.state()).timer_running, false);
  });

  // No exchange with the device is involved: the outcome says what the timer does. The rig's
  // settings hold no plan, which the page says rather than showing a running timer of dashes.
  test('Start and Stop on the page say what the timer does, and that no plan waits', async () => {
    await page.locator('[data-kind="day"]').check();
    await page.getByRole('button', { name: 'Start' }).click();
    await inPage(page, 'the outcome of Start', () => document.querySelector('#outcome').textContent === 'Start: the timer runs', null, 5000);
    await inPage(page, 'the timer running', () => document.querySelector('#timer-state').textContent === 'running', null, 3000);
    assert.equal(await page.locator('#timer-note').textContent(), 'No plan waiting in the ticked kinds');
    assert.equal(await page.locator('#timer-note').isVisible(), true);
    assert.equal(await page.locator('#held').textContent(), 'Line held by the timed plans');
    await page.getByRole('button', { name: 'Stop' }).click();
    await inPage(page, 'the outcome of Stop', () => document.querySelector('#outcome').textContent === 'Stop: the timer stopped', null, 5000);
    assert.equal(await page.locator('#timer-note').isHidden(), true);
    assert.equal(await page.locator('#held').isHidden(), true);
  });

  // The program's own refusals, taken from it, as the page shows them when a press meets them
  // (a state that changed between the page's last event and the press).
  test("a refused press shows the panel's own reason", async () => {
    const refusals = [];
    assert.equal((await rig.api('effect', { effect: 'PIP' })).status, 200);
    refusals.push({ answer: await rig.api('effect', { effect: 'Text' }), shown: 'Text: refused: Please Exit  PIP Firstly.' });
    assert.equal((await rig.api('effect', { effect: 'Cut' })).status, 200);
    assert.equal((await rig.api('timer/start', { kinds: ['day'] })).status, 200);
    refusals.push({ answer: await rig.api('effect', { effect: 'Text' }), shown: 'Text: the line is held by the timed plans' });
    assert.equal((await rig.api('timer/stop', {})).status, 200);
    await inPage(page, 'Text offered', () => !document.querySelector('[data-effect="Text"]').disabled, null, 5000);
    for (const { answer, shown } of refusals) {
      await page.route('**/api/v1/effect', (route) =>
        route.fulfill({ status: answer.status, contentType: 'application/json', body: JSON.stringify(answer.body) }),
      );
      await page.getByRole('button', { name: 'Text' }).click();
      await inPage(page, shown, (want) => document.querySelector('#outcome').textContent === want, shown, 3000);
      await page.unroute('**/api/v1/effect');
    }
  });

  // A page in a browser context of its own, showing the device.
  async function ownPage(locale) {
    const context = await browser.newContext({ locale });
    const own = await context.newPage();
    await own.goto(rig.pageUrl());
    await inPage(own, 'the device shown', () => document.querySelector('#model').textContent === 'Tarvik-B', null, 5000);
    return { context, own };
  }

  test('the page in Chinese shows the status line in Chinese, with the window\'s text', async () => {
    const { context, own: chinese } = await ownPage('zh-CN');
    await chinese.getByRole('button', { name: 'DVI' }).click();
    await inPage(chinese, 'the outcome', () => document.querySelector('#outcome').textContent === 'DVI：设备已应答', null, 5000);
    await inPage(chinese, 'the status line', () => document.querySelector('#status-text').textContent === '操作成功', null, 3000);
    assert.equal((await rig.state()).status_text, 'Successful');
    await chinese.getByRole('button', { name: 'English' }).click();
    assert.equal(await chinese.locator('#status-text').textContent(), 'Successful');
    await context.close();
  });

  test('Forget token leaves the browser without it and asks for it again', async () => {
    const { context, own: forgetting } = await ownPage('en-US');
    await forgetting.getByRole('button', { name: 'Forget token' }).click();
    await inPage(forgetting, 'the token form', () => !document.querySelector('#token-form').hidden, null, 3000);
    assert.equal(await forgetting.locator('#token-message').textContent(), 'Enter the remote control token');
    assert.equal(await forgetting.evaluate(() => localStorage.getItem('tarvik.token')), null);
    assert.equal(await forgetting.locator('#panel').isHidden(), true);
    assert.equal(await forgetting.getByRole('button', { name: 'Forget token' }).isHidden(), true);
    assert.match(await forgetting.locator('.hint').textContent(), /Remote control dialog; the service keeps it in \/etc\/tarvik-control\/remote-token/);
    await forgetting.reload();
    await inPage(forgetting, 'asked again after a reload', () => !document.querySelector('#token-form').hidden, null, 3000);
    await context.close();
  });
});
