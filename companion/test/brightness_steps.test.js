// Brightness steps faster than the identity report brings the level: the one case whose waits
// are the wire's own pacing (a report every 2 s), on the service in real time.
import { describe, test } from 'node:test';
import { until } from './companion_side.js';
import { withService } from './rig.js';

describe('in real time', () => {
  const rig = withService();

  // An encoder turned: steps come faster than the identity report (2 s) brings the level.

  // An encoder turned: steps come faster than the identity report (2 s) brings the level.
  test('brightness steps pressed before the report go on from the level sent', async () => {
    await rig.side.press('brightness_set', { level: 5 });
    await until('the report shows level 5', () => rig.side.value('brightness') === 5, 6000);
    const turn = (...steps) => Promise.all(steps.map((step) => rig.side.press('brightness_step', { step })));
    await turn(1, 1, 1);
    await until(
      () => `the report shows level 8 (${rig.side.value('brightness')})`,
      () => rig.side.value('brightness') === 8,
      6000,
    );
    await turn(-16, 3);
    await until(
      () => `the report shows level 3 (${rig.side.value('brightness')})`,
      () => rig.side.value('brightness') === 3,
      6000,
    );
  });
});
