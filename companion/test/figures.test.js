// The figures, on the service in real time: an action to its feedback, another client's change
// to the variable.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { until } from './companion_side.js';
import { withService } from './rig.js';

const HDMI_FRAME = '-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c';

describe('in real time', () => {
  const rig = withService();

  test('source HDMI goes out on the wire and lights source_active HDMI, not SDI', async () => {
    await rig.side.press('source', { source: 'SDI' });
    rig.side.place('hdmi', 'source_active', { source: 'HDMI' });
    rig.side.place('sdi', 'source_active', { source: 'SDI' });
    await until('SDI lit', () => rig.side.lit('sdi'), 5000);
    const observer = await rig.service.observe();
    const traced = rig.service.trace.length;
    const pressed = performance.now();
    await rig.side.press('source', { source: 'HDMI' });
    await until('HDMI lit', () => rig.side.lit('hdmi'), 5000);
    assert.ok(rig.service.trace.slice(traced).includes(HDMI_FRAME), rig.service.trace.slice(traced));
    assert.equal(rig.side.lit('sdi'), false);
    assert.equal(rig.side.value('source'), 'HDMI');
    const event = await until(
      "the program's state event",
      () => observer.events.find((e) => e.event === 'state' && e.at > pressed && e.changed?.includes('source')),
      2000,
    );
    observer.close();
    console.log(
      `# figure: source action to source_active lit ${(rig.side.litSince('hdmi') - pressed).toFixed(1)} ms, ${(rig.side.litSince('hdmi') - event.at).toFixed(1)} ms after the program's state event`,
    );
  });

  test("another client's change reaches the variables and the feedbacks", async () => {
    rig.side.place('fade', 'effect_active', { effect: 'Fade' });
    const observer = await rig.service.observe();
    const sent = performance.now();
    const answer = await rig.service.api('effect', { effect: 'Fade' });
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
    await until('effect Fade in the variables', () => rig.side.value('effect') === 'Fade', 5000);
    assert.equal(rig.side.lit('fade'), true);
    const event = await until(
      "the program's state event",
      () => observer.events.find((e) => e.event === 'state' && e.at > sent && e.changed?.includes('effect')),
      2000,
    );
    observer.close();
    const late = rig.side.variables.effect.at - event.at;
    console.log(
      `# figure: another client's effect: the program's state event ${(event.at - sent).toFixed(1)} ms after the request, the variable ${late.toFixed(1)} ms after that`,
    );
    assert.ok(late < 100, `the variable ${late} ms after the program's state event`);
    await rig.service.api('effect', { effect: 'Cut' });
    await until('effect Cut in the variables', () => rig.side.value('effect') === 'Cut', 5000);
  });
});
