// What the program's remote API takes, as the panel names it.
export const SOURCES = ['V1', 'V2', 'VGA', 'DP', 'DVI', 'HDMI', 'SDI'];
export const EFFECTS = ['Cut', 'Fade', 'PIP', 'POP', 'Text'];
export const MOSAIC_MODES = [0, 1, 2];
export const BRIGHTNESS_MAX = 16;
export const TIMER_KINDS = ['day', 'week', 'month', 'once'];

export const choicesOf = (values, label = (value) => String(value)) =>
  values.map((value) => ({ id: value, label: label(value) }));
