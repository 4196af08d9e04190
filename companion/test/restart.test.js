// The service restarted: the module connects again by itself, in real time, for the figure of
// how long that takes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { withService } from './rig.js';

describe('the service restarted', () => {
  const rig = withService();

  test('the service restarted: disconnected, then ok by itself', async () => {
    const from = rig.side.statuses.length;
    let down;
    await rig.service.restart(async () => {
      down = await rig.side.statusReached('disconnected', 5000, from);
      rig.side.place('after-restart', 'link_up');
      assert.equal(rig.side.lit('after-restart'), false);
    });
    const ok = await rig.side.statusReached('ok', 20000, from);
    assert.ok(ok.at > down.at);
    assert.equal(rig.side.value('link_up'), true);
    console.log(
      `# figure: service restarted: disconnected to ok ${(ok.at - down.at).toFixed(0)} ms, its start to ok ${(ok.at - rig.service.programStarted).toFixed(0)} ms`,
    );
  });
});
