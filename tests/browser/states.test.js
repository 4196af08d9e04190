// The page, served by the program, fed states of its own making over a stand-in event socket:
// states the simulator cannot be brought to at will (a holder of each kind, PIP on two sources of
// one group, a lost link). Each one is checked in both languages at a phone's width.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Rig, inPage, launchBrowser } from './rig.js';

const PHONE = { width: 360, height: 740 };
const NOT_WORKABLE = 'Not Workable';

// What the page shows of a state: the lines that explain it, the lamps and the greyed controls.
function shown() {
  const text = (selector) => {
    const element = document.querySelector(selector);
    return element.closest('[hidden]') ? null : element.textContent;
  };
  return {
    link: text('#link'),
    held: text('#held'),
    whySources: text('#why-sources'),
    whyEffects: text('#why-effects'),
    timerNote: text('#timer-note'),
    info: text('#status-text'),
    lamps: [...document.querySelectorAll('[data-source]')].map((b) => b.dataset.lamp).join(' '),
    pressed: [...document.querySelectorAll('main [aria-pressed="true"]')].map((b) => b.textContent).join(' '),
    level: document.querySelector('#brightness-value').textContent,
    greyed: [...document.querySelectorAll('[data-source], [data-effect]')]
      .filter((b) => b.disabled)
      .map((b) => b.dataset.source ?? b.dataset.effect)
      .join(' '),
    sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
  };
}

describe('states given to the page', () => {
  let rig;
  let browser;
  let base;

  before(async () => {
    rig = await Rig.start();
    browser = await launchBrowser();
    // A whole state as the program sends it, connected to the simulator, showing V1 under Cut.
    assert.equal((await rig.api('source', { source: 'V1' })).status, 200);
    base = await rig.state();
    Object.assign(base, { source: 'V1', second_source: 'V2', effect: 'Cut', brightness: 8, mosaic_mode: 0 });
  });

  after(async () => {
    await browser?.close();
    await rig?.stop();
  });

  // A page whose event socket says `state` and nothing else.
  async function pageWith(language, state) {
    const context = await browser.newContext({ viewport: PHONE, locale: language === 'zh' ? 'zh-CN' : 'en-US' });
    const page = await context.newPage();
    await page.routeWebSocket('**/api/v1/events', (socket) => {
      socket.onMessage(() => socket.send(JSON.stringify({ event: 'state', ...base, ...state })));
    });
    await page.goto(rig.pageUrl());
    await inPage(page, 'the state shown', () => document.querySelector('#port').textContent !== '', null, 5000);
    return { page, context };
  }

  const held = (holder) => ({ line_held_by: holder, panel_enabled: false, sources_workable: false, pip_offered: false, pop_offered: false, text_offered: false });
  const cases = [
    {
      what: 'a remote wall-layout job holds the line',
      state: held('wall-layouts'),
      en: { held: 'Line held by the wall layouts', greyed: 'V1 V2 VGA DP DVI HDMI SDI Cut Fade PIP POP Text' },
      zh: { held: '串口被墙面布局占用' },
    },
    {
      what: 'the window in the notification area holds the line (the longest name)',
      state: held('tray'),
      en: { held: 'Line held by the window in the notification area' },
      zh: { held: '串口被托盘中的窗口占用' },
    },
    {
      what: 'the timer holds the line',
      state: { ...held('timer'), timer_running: true, plan_current_time: null, plan_next_time: null },
      en: { held: 'Line held by the timed plans', timerNote: 'No plan waiting in the ticked kinds' },
      zh: { held: '串口被定时计划占用', timerNote: '所选定时器里没有待执行的计划' },
    },
    {
      what: 'the timer runs with a plan waiting',
      state: { ...held('timer'), timer_running: true, plan_next_time: '23:59:00', plan_next_status: 'waiting' },
      en: { timerNote: null },
      zh: { timerNote: null },
    },
    {
      what: 'PIP on two sources of one group',
      state: { effect: 'PIP', source: 'V1', second_source: 'V2', sources_workable: false, pop_offered: true, text_offered: false },
      en: { whySources: NOT_WORKABLE, whyEffects: 'Text: Please Exit  PIP Firstly.', greyed: 'V1 V2 VGA DP DVI HDMI SDI Text' },
      zh: { whySources: NOT_WORKABLE, whyEffects: 'Text: Please Exit  PIP Firstly.' },
    },
    {
      what: 'POP shown',
      state: { effect: 'POP', source: 'V1', second_source: 'SDI', pop_offered: true, text_offered: false },
      en: { whySources: null, whyEffects: 'Text: Please Exit  PIP Firstly.', greyed: 'Text' },
      zh: { whySources: null },
    },
    {
      what: 'PIP whose window has no source yet',
      state: { effect: 'PIP', second_source: null, pop_offered: false, text_offered: false },
      en: { whyEffects: 'POP: POP waits for the PIP window to show a source · Text: Please Exit  PIP Firstly.' },
      zh: { whyEffects: 'POP: POP 要等画中画窗口有信号 · Text: Please Exit  PIP Firstly.' },
    },
    {
      what: 'Cut, as at start',
      state: { pop_offered: false },
      en: { whySources: null, whyEffects: 'POP: Please Enter  PIP Firstly.', greyed: 'POP', lamps: 'active off off off off off off', pressed: 'V1 Cut Mode0' },
      zh: { whyEffects: 'POP: Please Enter  PIP Firstly.' },
    },
    {
      what: 'Text shown',
      state: { effect: 'Text', pip_offered: false, pop_offered: false },
      en: { whyEffects: 'PIP: Please Exit Text Firstly. · POP: Please Enter  PIP Firstly.', greyed: 'PIP POP' },
      zh: { whyEffects: 'PIP: Please Exit Text Firstly. · POP: Please Enter  PIP Firstly.' },
    },
    {
      what: 'the link lost: the last lamps no longer hold',
      state: { link_up: false, link_lost: true, panel_enabled: false, sources_workable: false, pop_offered: false, text_offered: false, pip_offered: false, status_text_zh: '请检查通讯', status_text_en: 'Please check the communication' },
      en: { link: 'Link lost, retrying', lamps: 'unknown unknown unknown unknown unknown unknown unknown', pressed: '', level: '–', whyEffects: null, info: 'Please check the communication' },
      zh: { link: '连接中断，正在重试', lamps: 'unknown unknown unknown unknown unknown unknown unknown', info: '请检查通讯' },
    },
    {
      what: 'the status line, written in English by the window',
      state: { status_text: 'Successful', status_text_zh: '操作成功', status_text_en: 'Successful' },
      en: { info: 'Successful' },
      zh: { info: '操作成功' },
    },
  ];

  for (const c of cases) {
    test(c.what, async () => {
      for (const language of ['en', 'zh']) {
        const { page, context } = await pageWith(language, c.state);
        const seen = await page.evaluate(shown);
        for (const [field, want] of Object.entries(c[language])) {
          assert.equal(seen[field], want, `${language} ${field}`);
        }
        assert.equal(seen.sideways, 0, `${language}: the page scrolls sideways at 360 px`);
        await context.close();
      }
    });
  }
});
