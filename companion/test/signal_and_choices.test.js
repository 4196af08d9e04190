// What the module learns from the program rather than keeping lists of its own: each source's
// signal, and the choices the connected processor offers. The service runs on the fast clock;
// the simulator's SDI has no signal.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { offered } from '../src/choices.js';
import { until } from './companion_side.js';
import { withService } from './rig.js';

test('the choices are the capabilities given, the full lists where none or no usable ones are', () => {
  const full = offered(null);
  assert.deepEqual(full.sources, ['V1', 'V2', 'VGA', 'DP', 'DVI', 'HDMI', 'SDI']);
  assert.deepEqual(full.effects, ['Cut', 'Fade', 'PIP', 'POP', 'Text']);
  assert.deepEqual(full.modes, [0, 1, 2]);
  assert.equal(full.brightnessMax, 16);
  const cases = [
    [{ sources: ['HDMI', 'SDI'], effects: ['Cut'], mosaic_modes: [0], brightness: { min: 0, max: 8 } },
      { sources: ['HDMI', 'SDI'], effects: ['Cut'], modes: [0], brightnessMax: 8 }],
    [{ sources: [], effects: 'Cut', brightness: { max: 'x' } }, full],
    [{ link_up: false, model: null }, full],
  ];
  for (const [capabilities, want] of cases) assert.deepEqual(offered(capabilities), want, JSON.stringify(capabilities));
});

describe('against a simulator whose SDI has no signal', () => {
  const rig = withService({ fast: true, simulator: ['--no-signal', 'SDI'] });

  test('signal_present lights for a source shown with its signal, not for SDI without one', async () => {
    const { side } = rig;
    side.place('hdmi', 'signal_present', { source: 'HDMI' });
    side.place('sdi', 'signal_present', { source: 'SDI' });
    await side.press('source', { source: 'HDMI' });
    await until('HDMI has a signal', () => side.lit('hdmi'), 5000);
    assert.equal(side.value('signal_HDMI'), true);
    assert.equal(side.lit('sdi'), false);
    await side.press('source', { source: 'SDI' });
    await until('SDI told without a signal', () => side.value('signal_SDI') === false, 5000);
    assert.equal(side.lit('sdi'), false);
    // The device tells of the sources it shows only: HDMI is not lit on an old report.
    assert.equal(side.value('signal_HDMI'), undefined);
    assert.equal(side.lit('hdmi'), false);
  });

  test("the actions' and feedbacks' choices are the program's capabilities", async () => {
    const { side, service } = rig;
    const { body } = await service.api('capabilities');
    assert.equal(body.model, 'Tarvik-B');
    const ids = (options) => options[0].choices.map((choice) => choice.id);
    await until(
      'the choices follow the capabilities',
      () => JSON.stringify(ids(side.actions.source.options)) === JSON.stringify(body.sources),
      5000,
    );
    assert.deepEqual(ids(side.actions.effect.options), body.effects);
    assert.deepEqual(ids(side.actions.mosaic_mode.options), body.mosaic_modes);
    assert.deepEqual(ids(side.feedbackDefinitions.signal_present.options), body.sources);
    assert.equal(side.actions.brightness_set.options[0].max, body.brightness.max);
  });
});
