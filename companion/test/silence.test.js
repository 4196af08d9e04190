// The processor silent and back: the module's status tells the truth and it comes back by
// itself. The service runs on the fast clock: the silence is noticed by the link-loss rule,
// whose pacing is not what this checks.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { withService } from './rig.js';

describe('the processor silent', () => {
  const rig = withService({ fast: true });

  test('the processor silent is connection_failure with its status line, buttons dark; back, ok', async () => {
    rig.side.place('link', 'link_up');
    rig.side.place('source', 'source_active', { source: rig.side.value('source') });
    assert.equal(rig.side.lit('link'), true);
    assert.equal(rig.side.lit('source'), true);
    const from = rig.side.statuses.length;
    rig.service.toggleSilence();
    try {
      const failure = await rig.side.statusReached('connection_failure', 40000, from);
      assert.ok(failure.message, 'the status line rides on the status');
      assert.equal(failure.message, rig.side.value('status_text_en') ?? rig.side.value('status_text'));
      assert.equal(rig.side.lit('link'), false);
      assert.equal(rig.side.lit('source'), false);
    } finally {
      rig.service.toggleSilence();
    }
    await rig.side.statusReached('ok', 40000, from + 1);
    assert.equal(rig.side.lit('link'), true);
  });
});
