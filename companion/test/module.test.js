// The module in a stand-in of Companion's side, against the service without a window on
// tarvik-sim: status, variables and feedbacks as Companion would get them. The service runs on
// the fast clock here: these cases do not check the wire's pacing (brightness_steps.test.js and figures.test.js do).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { CompanionSide, until } from './companion_side.js';
import { connected, withService } from './rig.js';

const STAGE_A = '[LAYOUT]\nModel=1\nResolution=1920X1080\nTime=2024-05-31 18:04:09\n';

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
  const rig = withService({ fast: true, layouts: { 'Stage A': STAGE_A } });

  test('init reaches ok with the state in the variables and the presets defined', async () => {
    await rig.side.statusReached('ok', 10000);
    assert.equal(rig.side.statuses[0].status, 'connecting');
    assert.equal(rig.side.value('link_up'), true);
    assert.equal(rig.side.value('model'), 'Tarvik-B');
    assert.match(String(rig.side.value('resolution')), /^\d+x\d+$/);
    assert.deepEqual(
      Object.keys(rig.side.variableDefinitions).filter((id) => rig.side.variables[id] === undefined),
      [],
    );
    const presetFeedbacks = Object.values(rig.side.presets.presets).flatMap((p) => p.feedbacks.map((f) => f.feedbackId));
    for (const id of presetFeedbacks) assert.ok(rig.side.feedbackDefinitions[id], id);
    const presetActions = Object.values(rig.side.presets.presets).flatMap((p) => p.steps[0].down.map((a) => a.actionId));
    for (const id of presetActions) assert.ok(rig.side.actions[id], id);
    const shown = Object.values(rig.side.presets.presets).flatMap((p) => [
      ...p.style.text.matchAll(/\$\(([^:)]+):([^)]+)\)/g),
    ]);
    assert.ok(shown.length > 0);
    for (const [, label, id] of shown) assert.deepEqual([label, id in rig.side.variableDefinitions], ['tarvik', true]);
  });

  test('the layouts kept are the choices of layout_recall; a name not kept is refused by its code', async () => {
    const choices = () => rig.side.actions.layout_recall.options[0].choices.map((choice) => choice.id);
    await until(
      () => `Stage A among ${choices()}`,
      () => choices().includes('Stage A'),
      5000,
    );
    await assert.rejects(rig.side.press('layout_recall', { name: 'No such' }), /^Error: no-such-layout: /);
  });

  test("the module's own commands are told from another client's by their id", async () => {
    const observer = await rig.service.observe();
    try {
      await rig.side.press('source', { source: 'V1' });
      await until('its own command', () => rig.side.value('last_command') === 'source V1: ok', 5000);
      assert.equal(rig.side.value('last_command_from'), 'this connection');
      const own = await until(
        'its command event',
        () => observer.events.find((e) => e.event === 'command' && e.source === 'V1'),
        2000,
      );
      assert.match(own.id, /^companion-[0-9a-f]{8}-\d+$/);
      const answer = await rig.service.api('source', { source: 'V2', id: 'desk-2' });
      assert.equal(answer.body.id, 'desk-2');
      await until('the other client', () => rig.side.value('last_command') === 'source V2: ok', 5000);
      assert.equal(rig.side.value('last_command_from'), 'another client');
    } finally {
      observer.close();
    }
  });

  test('a wrong token is authentication_failure, and the module keeps away from ok', async () => {
    const wrong = await connected(rig.service, {
      token: 'f'.repeat(32) === rig.service.token ? 'e'.repeat(32) : 'f'.repeat(32),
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
    rig.side.place('held', 'line_held');
    rig.side.place('timer', 'timer_running');
    const from = rig.side.statuses.length;
    await rig.side.press('timer_start', { kinds: ['day'] });
    try {
      await until('line_held lit', () => rig.side.lit('held') && rig.side.lit('timer'), 5000);
      const warning = await rig.side.statusReached('unknown_warning', 5000, from);
      assert.equal(warning.message, 'line held by the timed plans');
      assert.equal(rig.side.value('line_held_by'), 'timer');
      await assert.rejects(
        rig.side.press('source', { source: 'DP' }),
        /^Error: line-held: the line is held by the timed plans$/,
      );
    } finally {
      await rig.side.press('timer_stop');
    }
    await rig.side.statusReached('ok', 5000, from + 1);
    assert.equal(rig.side.lit('held'), false);
  });

  test('disconnect is connection_failure with the buttons dark, connect is ok again', async () => {
    rig.side.place('link', 'link_up');
    const from = rig.side.statuses.length;
    await rig.side.press('disconnect');
    const failure = await rig.side.statusReached('connection_failure', 10000, from);
    assert.equal(failure.message, 'the program is not connected to the processor');
    assert.equal(rig.side.value('connected'), false);
    assert.equal(rig.side.lit('link'), false);
    await rig.side.press('connect');
    await rig.side.statusReached('ok', 20000, from + 1);
    assert.equal(rig.side.lit('link'), true);
  });
});
