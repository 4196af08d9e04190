import { offered } from './choices.js';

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
// shown, the three modes, the timer; the sources, effects and modes those `lists` offers.
export function presetDefinitions(label, lists = offered(null)) {
  const presets = {};
  const section = (id, name, entries) => {
    for (const [presetId, preset] of entries) presets[presetId] = preset;
    return { id, name, definitions: entries.map(([presetId]) => presetId) };
  };
  // One button per value, lit while that value is on.
  const litButtons = (values, actionId, feedbackId, option, text = String) =>
    values.map((value) => [
      `${actionId}_${value}`,
      button(text(value), text(value), [action(actionId, { [option]: value })], [lit(feedbackId, { [option]: value })]),
    ]);
  const structure = [
    section('sources', 'Sources', litButtons(lists.sources, 'source', 'source_active', 'source')),
    section('effects', 'Effects', litButtons(lists.effects, 'effect', 'effect_active', 'effect')),
    section('brightness', 'Brightness', [
      [
        'brightness_down',
        button('Brightness -', `BRT -\n$(${label}:brightness)`, [action('brightness_step', { step: -1 })]),
      ],
      [
        'brightness_up',
        button('Brightness +', `BRT +\n$(${label}:brightness)`, [action('brightness_step', { step: 1 })]),
      ],
    ]),
    section(
      'modes',
      'Mosaic modes',
      litButtons(lists.modes, 'mosaic_mode', 'mosaic_mode_active', 'mode', (m) => `Mode${m}`),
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
