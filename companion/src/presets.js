import { EFFECTS, MOSAIC_MODES, SOURCES } from './choices.js';

const STYLE = { size: '18', color: 0xffffff, bgcolor: 0x000000 };
const LIT = { bgcolor: 0x00a000, color: 0xffffff };

const button = (name, text, down, feedbacks = []) => ({
  type: 'simple',
  name,
  style: { ...STYLE, text },
  steps: [{ down, up: [] }],
  feedbacks,
});
const action = (actionId, options = {}) => ({ actionId, options });
const lit = (feedbackId, options = {}, style = LIT) => ({ feedbackId, options, style });

// A page of buttons: each source and effect lit while it is on, brightness -/+ with the level
// shown, the three modes, the timer.
export function presetDefinitions(label) {
  const presets = {};
  const section = (id, name, entries) => {
    for (const [presetId, preset] of entries) presets[presetId] = preset;
    return { id, name, definitions: entries.map(([presetId]) => presetId) };
  };
  const structure = [
    section(
      'sources',
      'Sources',
      SOURCES.map((s) => [
        `source_${s}`,
        button(s, s, [action('source', { source: s })], [lit('source_active', { source: s })]),
      ]),
    ),
    section(
      'effects',
      'Effects',
      EFFECTS.map((e) => [
        `effect_${e}`,
        button(e, e, [action('effect', { effect: e })], [lit('effect_active', { effect: e })]),
      ]),
    ),
    section('brightness', 'Brightness', [
      [
        'brightness_down',
        button('Brightness -', `BRT -\\n$(${label}:brightness)`, [action('brightness_step', { step: -1 })]),
      ],
      [
        'brightness_up',
        button('Brightness +', `BRT +\\n$(${label}:brightness)`, [action('brightness_step', { step: 1 })]),
      ],
    ]),
    section(
      'modes',
      'Mosaic modes',
      MOSAIC_MODES.map((m) => [
        `mode_${m}`,
        button(`Mode${m}`, `Mode${m}`, [action('mosaic_mode', { mode: m })], [lit('mosaic_mode_active', { mode: m })]),
      ]),
    ),
    section('timer', 'Timer', [
      [
        'timer_start',
        button(
          'Timer start',
          'Timer start',
          [action('timer_start', { kinds: ['day', 'week', 'month', 'once'] })],
          [lit('timer_running')],
        ),
      ],
      ['timer_stop', button('Timer stop', 'Timer stop', [action('timer_stop')])],
    ]),
  ];
  return { structure, presets };
}
