// The module in a stand-in of Companion's side, against the service without a window on
// tarvik-sim: status, variables and feedbacks as Companion would get them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { CompanionSide, until } from './companion_side.js';
import { Service } from './service.js';

const HDMI_FRAME = '-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c';
const STAGE_A = '[LAYOUT]\nModel=1\nResolution=1920X1080\nTime=2024-05-31 18:04:09\n';

async function connected(service, secrets) {
  const side = new CompanionSide();
  const [config, goodSecrets] = service.config();
  await side.init(config, secrets ?? goodSecrets);
  return side;
}

test('a setting the module cannot use is bad_config, and it tries nothing', async () => {
  const token = '0123456789abcdef0123456789ABCDEF';
  const cases = [
    [{ host: '', port: 9600 }, { token }, 'no address'],
    [{ host: '127.0.0.1', port: 0 }, { token }, 'port 0 is no port'],
    [{ host: '127.0.0.1', port: 9600 }, { token: token.slice(1) }, 'the token is not 32 hex digits'],
    [{ host: '127.0.0.1', port: 9600 }, { token: `${token.slice(1)}g` }, 'the token is not 32 hex digits'],
    [{ host: '127.0.0.1', port: 9600 }, undefined, 'the token is not 32 hex digits'],
  ];
  for (const [config, secrets, message] of cases) {
    const side = new CompanionSide();
    await side.init(config, secrets);
    assert.deepEqual(
      side.statuses.map(({ status, message }) => [status, message]),
      [['bad_config', message]],
    );
    await assert.rejects(side.press('source', { source: 'HDMI' }), /bad-config/);
    await side.destroy();
  }
});

describe('against the service and the simulator', () => {
  let service;
  let side;
  before(async () => {
    service = await Service.start({ layouts: { 'Stage A': STAGE_A } });
    side = await connected(service);
  });
  after(async () => {
    await side?.destroy();
    await service?.stop();
  });

  test('init reaches ok with the state in the variables and the presets defined', async () => {
    await side.statusReached('ok', 10000);
    assert.equal(side.statuses[0].status, 'connecting');
    assert.equal(side.value('link_up'), true);
    assert.equal(side.value('model'), 'Tarvik-B');
    assert.match(String(side.value('resolution')), /^\d+x\d+$/);
    assert.deepEqual(
      Object.keys(side.variableDefinitions).filter((id) => side.variables[id] === undefined),
      [],
    );
    const presetFeedbacks = Object.values(side.presets.presets).flatMap((p) => p.feedbacks.map((f) => f.feedbackId));
    for (const id of presetFeedbacks) assert.ok(side.feedbackDefinitions[id], id);
    const presetActions = Object.values(side.presets.presets).flatMap((p) => p.steps[0].down.map((a) => a.actionId));
    for (const id of presetActions) assert.ok(side.actions[id], id);
    const shown = Object.values(side.presets.presets).flatMap((p) => [
      ...p.style.text.matchAll(/\$\(([^:)]+):([^)]+)\)/g),
    ]);
    assert.ok(shown.length > 0);
    for (const [, label, id] of shown) assert.deepEqual([label, id in side.variableDefinitions], ['tarvik', true]);
  });

  test('source HDMI goes out on the wire and lights source_active HDMI, not SDI', async () => {
    await side.press('source', { source: 'SDI' });
    side.place('hdmi', 'source_active', { source: 'HDMI' });
    side.place('sdi', 'source_active', { source: 'SDI' });
    await until('SDI lit', () => side.lit('sdi'), 5000);
    const observer = await service.observe();
    const traced = service.trace.length;
    const pressed = performance.now();
    await side.press('source', { source: 'HDMI' });
    await until('HDMI lit', () => side.lit('hdmi'), 5000);
    assert.ok(service.trace.slice(traced).includes(HDMI_FRAME), service.trace.slice(traced));
    assert.equal(side.lit('sdi'), false);
    assert.equal(side.value('source'), 'HDMI');
    const event = await until(
      "the program's state event",
      () => observer.events.find((e) => e.event === 'state' && e.at > pressed && e.changed?.includes('source')),
      2000,
    );
    observer.close();
    console.log(
      `# figure: source action to source_active lit ${(side.litSince('hdmi') - pressed).toFixed(1)} ms, ${(side.litSince('hdmi') - event.at).toFixed(1)} ms after the program's state event`,
    );
  });

  test("another client's change reaches the variables and the feedbacks", async () => {
    side.place('fade', 'effect_active', { effect: 'Fade' });
    const observer = await service.observe();
    const sent = performance.now();
    const answer = await service.api('effect', { effect: 'Fade' });
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
    await until('effect Fade in the variables', () => side.value('effect') === 'Fade', 5000);
    assert.equal(side.lit('fade'), true);
    const event = await until(
      "the program's state event",
      () => observer.events.find((e) => e.event === 'state' && e.at > sent && e.changed?.includes('effect')),
      2000,
    );
    observer.close();
    const late = side.variables.effect.at - event.at;
    console.log(
      `# figure: another client's effect: the program's state event ${(event.at - sent).toFixed(1)} ms after the request, the variable ${late.toFixed(1)} ms after that`,
    );
    assert.ok(late < 100, `the variable ${late} ms after the program's state event`);
    await service.api('effect', { effect: 'Cut' });
    await until('effect Cut in the variables', () => side.value('effect') === 'Cut', 5000);
  });

  // An encoder turned: steps come faster than the identity report (2 s) brings the level.
  test('brightness steps pressed before the report go on from the level sent', async () => {
    await side.press('brightness_set', { level: 5 });
    await until('the report shows level 5', () => side.value('brightness') === 5, 6000);
    const turn = (...steps) => Promise.all(steps.map((step) => side.press('brightness_step', { step })));
    await turn(1, 1, 1);
    await until(
      () => `the report shows level 8 (${side.value('brightness')})`,
      () => side.value('brightness') === 8,
      6000,
    );
    await turn(-16, 3);
    await until(
      () => `the report shows level 3 (${side.value('brightness')})`,
      () => side.value('brightness') === 3,
      6000,
    );
  });

  test('the layouts kept are the choices of layout_recall; a name not kept is refused by its code', async () => {
    const choices = () => side.actions.layout_recall.options[0].choices.map((choice) => choice.id);
    await until(
      () => `Stage A among ${choices()}`,
      () => choices().includes('Stage A'),
      5000,
    );
    await assert.rejects(side.press('layout_recall', { name: 'No such' }), /^Error: no-such-layout: /);
  });

  test('a wrong token is authentication_failure, and the module keeps away from ok', async () => {
    const wrong = await connected(service, {
      token: 'f'.repeat(32) === service.token ? 'e'.repeat(32) : 'f'.repeat(32),
    });
    try {
      await wrong.statusReached('authentication_failure', 5000);
      assert.ok(!wrong.statuses.some((s) => s.status === 'ok'));
      wrong.place('hdmi', 'link_up');
      assert.equal(wrong.lit('hdmi'), false);
    } finally {
      await wrong.destroy();
    }
  });

  test('the timer running holds the line: line_held, a warning, and an action refused with its reason', async () => {
    side.place('held', 'line_held');
    side.place('timer', 'timer_running');
    const from = side.statuses.length;
    await side.press('timer_start', { kinds: ['day'] });
    try {
      await until('line_held lit', () => side.lit('held') && side.lit('timer'), 5000);
      const warning = await side.statusReached('unknown_warning', 5000, from);
      assert.equal(warning.message, 'line held by the timed plans');
      assert.equal(side.value('line_held_by'), 'timer');
      await assert.rejects(
        side.press('source', { source: 'DP' }),
        /^Error: line-held: the line is held by the timed plans$/,
      );
    } finally {
      await side.press('timer_stop');
    }
    await side.statusReached('ok', 5000, from + 1);
    assert.equal(side.lit('held'), false);
  });

  test('the processor silent is connection_failure with its status line, buttons dark; back, ok', async () => {
    side.place('link', 'link_up');
    side.place('source', 'source_active', { source: side.value('source') });
    assert.equal(side.lit('link'), true);
    assert.equal(side.lit('source'), true);
    const from = side.statuses.length;
    service.toggleSilence();
    try {
      const failure = await side.statusReached('connection_failure', 40000, from);
      assert.ok(failure.message, 'the status line rides on the status');
      assert.equal(failure.message, side.value('status_text_en') ?? side.value('status_text'));
      assert.equal(side.lit('link'), false);
      assert.equal(side.lit('source'), false);
    } finally {
      service.toggleSilence();
    }
    await side.statusReached('ok', 40000, from + 1);
    assert.equal(side.lit('link'), true);
  });

  test('disconnect is connection_failure with the buttons dark, connect is ok again', async () => {
    side.place('link', 'link_up');
    const from = side.statuses.length;
    await side.press('disconnect');
    const failure = await side.statusReached('connection_failure', 10000, from);
    assert.equal(failure.message, 'the program is not connected to the processor');
    assert.equal(side.value('connected'), false);
    assert.equal(side.lit('link'), false);
    await side.press('connect');
    await side.statusReached('ok', 20000, from + 1);
    assert.equal(side.lit('link'), true);
  });

  test('the service restarted: disconnected, then ok by itself', async () => {
    const from = side.statuses.length;
    let down;
    await service.restart(async () => {
      down = await side.statusReached('disconnected', 5000, from);
      side.place('after-restart', 'link_up');
      assert.equal(side.lit('after-restart'), false);
    });
    const ok = await side.statusReached('ok', 20000, from);
    assert.ok(ok.at > down.at);
    assert.equal(side.value('link_up'), true);
    console.log(
      `# figure: service restarted: disconnected to ok ${(ok.at - down.at).toFixed(0)} ms, its start to ok ${(ok.at - service.programStarted).toFixed(0)} ms`,
    );
  });
});
