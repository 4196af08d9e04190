import { TIMER_KINDS, choicesOf } from './choices.js';

// `module`: command(path, body) that throws the program's code and message on a refusal,
// state() the last state (or null), levelSent, layouts() the names kept, and offered() the
// sources, effects, modes and brightness levels to choose from.
export function actionDefinitions(module) {
  const { sources, effects, modes, brightnessMax } = module.offered();
  const clampLevel = (level) => Math.max(0, Math.min(brightnessMax, Math.round(level)));
  const send = (name, options, path, body) => ({
    name,
    options,
    callback: async (action) => {
      await module.command(path, body(action.options));
    },
  });
  const dropdown = (id, label, values, label_of) => ({
    type: 'dropdown',
    id,
    label,
    default: values[0],
    choices: choicesOf(values, label_of),
  });
  // A level that a later one took the place of before it went out is no failure: the later
  // one carries the turn.
  const setLevel = async (level) => {
    module.levelSent.sent(level);
    try {
      await module.command('brightness', { level });
    } catch (error) {
      if (!error.message.startsWith('superseded:')) throw error;
    }
  };
  const layouts = module.layouts();
  return {
    source: send('Source', [{ ...dropdown('source', 'Source', sources), default: 'HDMI' }], 'source', (o) => ({
      source: o.source,
    })),
    effect: send('Effect', [dropdown('effect', 'Effect', effects)], 'effect', (o) => ({ effect: o.effect })),
    brightness_set: {
      name: 'Brightness: set',
      options: [
        { type: 'number', id: 'level', label: 'Level', default: 8, min: 0, max: brightnessMax, asInteger: true },
      ],
      callback: async (action) => setLevel(clampLevel(Number(action.options.level))),
    },
    brightness_step: {
      name: 'Brightness: step',
      options: [
        {
          type: 'number',
          id: 'step',
          label: 'Step',
          default: 1,
          min: -brightnessMax,
          max: brightnessMax,
          asInteger: true,
        },
      ],
      callback: async (action) => {
        const reported = module.state()?.brightness;
        const base = module.levelSent.base(reported ?? null);
        if (base === null) throw new Error('no-level: the device has not reported its brightness yet');
        await setLevel(clampLevel(base + Number(action.options.step)));
      },
    },
    mosaic_mode: send(
      'Mosaic mode',
      [dropdown('mode', 'Mode', modes, (m) => `Mode${m}`)],
      'mosaic-mode',
      (o) => ({
        mode: Number(o.mode),
      }),
    ),
    timer_start: send(
      'Timer: start',
      [
        {
          type: 'multidropdown',
          id: 'kinds',
          label: 'Plan kinds',
          default: [...TIMER_KINDS],
          choices: choicesOf(TIMER_KINDS),
        },
      ],
      'timer/start',
      (o) => ({ kinds: o.kinds ?? [] }),
    ),
    timer_stop: send('Timer: stop', [], 'timer/stop', () => ({})),
    connect: send('Connect', [], 'connect', () => ({})),
    disconnect: send('Disconnect', [], 'disconnect', () => ({})),
    layout_recall: {
      name: 'Wall layout: put back',
      options: [
        {
          type: 'dropdown',
          id: 'name',
          label: 'Layout',
          default: layouts[0] ?? '',
          choices: choicesOf(layouts),
          allowCustom: true,
        },
      ],
      callback: async (action) => {
        await module.command(`layouts/${encodeURIComponent(String(action.options.name))}/recall`, {});
      },
    },
  };
}
