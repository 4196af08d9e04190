// What the program's remote API takes, as the panel names it: the lists until the program's
// capabilities say what the connected processor offers.
export const SOURCES = ['V1', 'V2', 'VGA', 'DP', 'DVI', 'HDMI', 'SDI'];
export const EFFECTS = ['Cut', 'Fade', 'PIP', 'POP', 'Text'];
export const MOSAIC_MODES = [0, 1, 2];
export const BRIGHTNESS_MAX = 16;
export const TIMER_KINDS = ['day', 'week', 'month', 'once'];

// The lists the actions and feedbacks offer: the program's capabilities where it gave them.
export function offered(capabilities) {
  const list = (value, fallback) => (Array.isArray(value) && value.length > 0 ? value : fallback);
  const max = capabilities?.brightness?.max;
  return {
    sources: list(capabilities?.sources, SOURCES),
    effects: list(capabilities?.effects, EFFECTS),
    modes: list(capabilities?.mosaic_modes, MOSAIC_MODES),
    brightnessMax: Number.isInteger(max) && max > 0 ? max : BRIGHTNESS_MAX,
  };
}

export const choicesOf = (values, label = (value) => String(value)) =>
  values.map((value) => ({ id: value, label: label(value) }));
