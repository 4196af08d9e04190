import { choicesOf, offered } from './choices.js';

const ON = { bgcolor: 0x00a000, color: 0xffffff };
const WARN = { bgcolor: 0xc08000, color: 0x000000 };

// Each feedback's test on the state; `live(state)` is null while the socket or the processor's
// link is down, so that no button lights then. The choices are those `lists` offers.
export function feedbackDefinitions(live, lists = offered(null)) {
  const boolean = (name, options, test, defaultStyle = ON) => ({
    type: 'boolean',
    name,
    defaultStyle,
    options,
    callback: (feedback) => {
      const state = live();
      return state !== null && test(state, feedback.options);
    },
  });
  const source = [{ type: 'dropdown', id: 'source', label: 'Source', default: 'HDMI', choices: choicesOf(lists.sources) }];
  return {
    source_active: boolean('Source is the background source', source, (s, o) => s.source === o.source),
    second_source: boolean(
      'Source is the second source (PIP, right, text)',
      source,
      (s, o) => s.second_source === o.source,
    ),
    effect_active: boolean(
      'Effect is on',
      [{ type: 'dropdown', id: 'effect', label: 'Effect', default: 'Cut', choices: choicesOf(lists.effects) }],
      (s, o) => s.effect === o.effect,
    ),
    mosaic_mode_active: boolean(
      'Mosaic mode is on',
      [
        {
          type: 'dropdown',
          id: 'mode',
          label: 'Mode',
          default: 0,
          choices: choicesOf(lists.modes, (m) => `Mode${m}`),
        },
      ],
      (s, o) => s.mosaic_mode === Number(o.mode),
    ),
    link_up: boolean('The processor answers', [], (s) => s.link_up === true),
    timer_running: boolean('The timer runs', [], (s) => s.timer_running === true),
    line_held: boolean('The line is held (timer, a dialog)', [], (s) => Boolean(s.line_held_by), WARN),
    // The device tells the signal of the sources it shows only: another one is not lit.
    signal_present: boolean('Source has a signal', source, (s, o) => s[`signal_${o.source}`] === true),
  };
}

export const FEEDBACK_IDS = Object.keys(feedbackDefinitions(() => null));
