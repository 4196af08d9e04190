// Every field of the program's state, as a variable of the same name.
const FIELDS = {
  link_up: 'Link up (the processor answers)',
  link_lost: 'Link lost (the program keeps trying)',
  connected: 'Connected',
  connecting: 'Connect under way',
  port: 'Serial port',
  device_id: 'Device id',
  line_held_by: 'Line held by',
  model: 'Model',
  firmware: 'Firmware',
  resolution: 'Resolution',
  width: 'Width',
  height: 'Height',
  source: 'Source',
  second_source: 'Second source (PIP, right or text)',
  signal_V1: 'V1 has a signal',
  signal_V2: 'V2 has a signal',
  signal_VGA: 'VGA has a signal',
  signal_DP: 'DP has a signal',
  signal_DVI: 'DVI has a signal',
  signal_HDMI: 'HDMI has a signal',
  signal_SDI: 'SDI has a signal',
  effect: 'Effect',
  brightness: 'Brightness (0-16)',
  mosaic_mode: 'Mosaic mode',
  status_text: 'Status line',
  status_text_en: 'Status line in English',
  status_text_zh: 'Status line in Chinese',
  panel_enabled: 'Panel enabled',
  sources_workable: 'Sources workable',
  pip_offered: 'PIP offered',
  pop_offered: 'POP offered',
  text_offered: 'Text offered',
  timer_running: 'Timer running',
  timer_day: 'Timer: day plans',
  timer_week: 'Timer: week plans',
  timer_month: 'Timer: month plans',
  timer_once: 'Timer: once plans',
  timer_carried_out: 'Plans carried out',
  plan_current_time: 'Current plan: time',
  plan_current_effect: 'Current plan: effect',
  plan_current_value: 'Current plan: value',
  plan_current_status: 'Current plan: status',
  plan_next_time: 'Next plan: time',
  plan_next_effect: 'Next plan: effect',
  plan_next_value: 'Next plan: value',
  plan_next_status: 'Next plan: status',
};

// Of the commands' events, not of the state.
const COMMAND = {
  last_command: 'Last command (verb, value and its answer)',
  last_command_from: 'Last command from: this connection or another client',
};

export function variableDefinitions() {
  return Object.fromEntries(Object.entries({ ...FIELDS, ...COMMAND }).map(([id, name]) => [id, { name }]));
}

// A command event as the two variables show it; `own` tells whether this connection sent it.
export function commandValues(event, own) {
  const field = ['source', 'effect', 'level', 'mode', 'kinds', 'layout'].find((name) => name in event);
  const value = field === undefined ? [] : [event[field]].flat();
  const shown = [event.verb, ...(value.length > 0 ? [value.join(',')] : [])];
  return { last_command: `${shown.join(' ')}: ${event.code}`, last_command_from: own ? 'this connection' : 'another client' };
}

// The values of the fields named in `fields`; a value the device has not reported is empty.
export function variableValues(state, fields) {
  const values = {};
  for (const field of fields) {
    if (field in FIELDS) values[field] = state[field] ?? undefined;
  }
  return values;
}

export const VARIABLE_FIELDS = Object.keys(FIELDS);
