// Mosaic Setup in the page: one more view of the dialog's core, over the mosaic/... requests.
// Every rule (the bounds, the sum rules, what is kept of a read) is the program's: the page sends
// what was typed and shows the answer. A value goes out only by its own Saving button or Enter in
// its box; the +/- buttons change the text, never the device. While the section is shown the page
// holds the line as the dialog does, renewing its lease; leaving the section, or the tab, gives
// it back.
import { lineHold } from './line_hold.js';
import { FIELD_LABELS, MOSAIC_TEXTS, SUM_RULES } from './texts.js';

const FIELDS = [
  'input-width', 'input-height', 'input-hstart', 'input-vstart',
  'output-width', 'output-height', 'output-hstart', 'output-vstart',
];
const MEMBERS = ['width', 'height', 'hstart', 'vstart'];
const SIDES = ['input', 'output'];
const CHANNELS = 12;
const SVG = 'http://www.w3.org/2000/svg';

function element(tag, attributes = {}, children = []) {
  const made = tag.startsWith('svg:') ? document.createElementNS(SVG, tag.slice(4)) : document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  for (const child of children) made.append(child);
  return made;
}

// `context`: token(), language(), state() of the page; `section` the empty container, shown by
// the menu.
export function startMosaic(context, section) {
  const view = {
    channel: 1,
    mode: 0,
    fromFile: false,
    channels: CHANNELS,
    resolution: null, // {width, height}
    windows: null, // {input, output}, as the program keeps them for the channel
    limits: null, // the four sum limits' texts
    corner: '',
    info: null, // [zh, en] or a text of the page's own
    busy: false,
  };
  const lang = () => (context.language() === 'zh' ? 0 : 1);
  const say = (pair) => pair[lang()];

  // --- the section's parts ---
  const heading = element('h2', { id: 'h-mosaic-setup' });
  const channelLegend = element('legend');
  const channelButtons = [...Array(CHANNELS).keys()].map((k) =>
    element('button', { type: 'button', 'data-channel': String(k + 1), 'aria-pressed': 'false' }, [`Out${k + 1}`]));
  const modeLegend = element('legend');
  const modeButtons = [0, 1, 2].map((m) =>
    element('button', { type: 'button', 'data-mosaic-mode': String(m), 'aria-pressed': 'false' }, [`Mode${m}`]));
  const fileBox = element('input', { type: 'checkbox', id: 'mosaic-file' });
  const fileLabel = element('span');
  const sides = SIDES.map((side) => {
    const title = element('h3');
    const background = element('svg:rect', { class: 'bg', x: '0', y: '0' });
    const area = element('svg:rect', { class: `area ${side}`, 'data-window': side });
    const corner = element('svg:text', { class: 'corner', 'text-anchor': 'end' });
    const svg = element('svg:svg', { class: 'preview', role: 'img', 'data-preview': side }, [background, area, corner]);
    const rows = [0, 1, 2, 3].map((k) => {
      const index = SIDES.indexOf(side) * 4 + k;
      const label = element('label', { for: `mosaic-${FIELDS[index]}` });
      const box = element('input', {
        id: `mosaic-${FIELDS[index]}`, 'data-field': FIELDS[index], inputmode: 'numeric',
        autocomplete: 'off', enterkeyhint: 'send', 'data-pending': 'false',
      });
      const less = element('button', { type: 'button', class: 'step', 'data-step': '-1' }, ['−']);
      const more = element('button', { type: 'button', class: 'step', 'data-step': '1' }, ['+']);
      const saving = element('button', { type: 'button', class: 'saving', 'data-saving': FIELDS[index] });
      const row = element('div', { class: 'mosaic-row' }, [label, element('div', { class: 'stepper' }, [less, box, more]), saving]);
      return { index, label, box, less, more, saving, row };
    });
    const rules = [0, 1].map(() => element('p', { class: 'sum-rule' }));
    const part = element('div', { class: 'mosaic-side' }, [title, svg, ...rows.map((r) => r.row), ...rules]);
    return { side, title, svg, background, area, corner, rows, rules, part };
  });
  const legendTitle = element('h3');
  const swatch = (kind) => {
    const label = element('span');
    return { kind, label, part: element('span', { class: 'swatch-pair' }, [element('span', { class: `swatch ${kind}` }), label]) };
  };
  const swatches = ['pending', 'applied', 'input', 'output', 'bg'].map(swatch);
  const refresh = element('button', { type: 'button', id: 'mosaic-refresh' });
  const save = element('button', { type: 'button', id: 'mosaic-save' });
  const infoLabel = element('span');
  const infoText = element('span', { id: 'mosaic-info', role: 'status' });

  section.append(
    heading,
    element('fieldset', { class: 'mosaic-channels' }, [channelLegend, element('div', { class: 'grid six' }, channelButtons)]),
    element('fieldset', { class: 'mosaic-modes' }, [modeLegend, element('div', { class: 'grid three' }, modeButtons)]),
    element('label', { class: 'mosaic-file' }, [fileBox, fileLabel]),
    element('div', { class: 'mosaic-sides' }, sides.map((s) => s.part)),
    element('div', { class: 'mosaic-legend' }, [legendTitle, ...swatches.map((s) => s.part)]),
    element('div', { class: 'grid two' }, [refresh, save]),
    element('p', { class: 'info mosaic-info-line' }, [infoLabel, infoText]),
  );
  const allRows = sides.flatMap((s) => s.rows);

  // --- requests ---
  async function post(path, body) {
    try {
      const response = await fetch(`/api/v1/${path}`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${context.token()}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
        cache: 'no-store',
      });
      return { status: response.status, answer: await response.json().catch(() => ({})) };
    } catch {
      return { status: 0, answer: { message: 'server not reachable' } };
    }
  }
  function infoOf(answer) {
    if (answer.info_en !== undefined) return [answer.info_zh, answer.info_en];
    if (answer.message_en !== undefined) return [answer.message_zh, answer.message_en];
    return answer.message ?? answer.code ?? '';
  }
  // --- the hold ---
  const hold = lineHold(context, 'mosaic', post, (answer) => {
    view.info = infoOf(answer);
    render();
  });
  // A request on the page's hold; a hold that ended is the page's no longer.
  async function held(path, body) {
    const reply = await post(path, { ...body, hold: hold.id() });
    if (reply.answer.code === 'hold-ended') hold.forget();
    return reply;
  }
  async function busyWhile(work) {
    view.busy = true;
    render();
    try {
      await work();
    } finally {
      view.busy = false;
      render();
    }
  }

  function setPending(row, on) {
    row.box.dataset.pending = String(on);
  }
  function showWindows(windows, texts) {
    view.windows = { input: windows.input, output: windows.output };
    for (const row of allRows) {
      const side = SIDES[Math.floor(row.index / 4)];
      const member = MEMBERS[row.index % 4];
      row.box.value = texts ? texts[side][row.index % 4] : String(windows[side][member]);
      setPending(row, false);
    }
  }

  // True once both windows were read.
  async function read() {
    view.info = MOSAIC_TEXTS.reading.map((text) => text.replace('{0}', String(view.channel)));
    let read = false;
    await busyWhile(async () => {
      const { status, answer } = await held('mosaic/read', { channel: view.channel, mode: view.mode });
      view.info = infoOf(answer);
      if (status !== 200) return;
      read = true;
      view.resolution = answer.resolution;
      view.limits = answer.sum_limits;
      view.corner = answer.corner;
      view.channels = answer.channels;
      showWindows(answer);
    });
    return read;
  }

  async function load(accept = false) {
    await busyWhile(async () => {
      const body = { channel: view.channel, mode: view.mode };
      if (accept) body.accept_resolution = true;
      const { status, answer } = await post('mosaic/file', body);
      if (answer.code === 'resolution-differs') {
        // The dialog's question, asked the same way: no, and the box is unticked again.
        const question = lang() === 0 ? answer.question_zh : answer.question_en;
        if (window.confirm(question)) {
          view.busy = false;
          await load(true);
        } else {
          view.fromFile = false;
          fileBox.checked = false;
        }
        return;
      }
      if (status !== 200) {
        view.info = infoOf(answer);
        return;
      }
      view.info = null;
      showWindows(answer, { input: answer.input_texts, output: answer.output_texts });
    });
  }

  // The channel's windows as the dialog takes them: from the file while its box is ticked, else
  // read from the device.
  function fetchChannel() {
    return view.fromFile ? load() : read();
  }

  async function send(row) {
    if (view.busy) return;
    const field = FIELDS[row.index];
    await busyWhile(async () => {
      view.info = MOSAIC_TEXTS.sending;
      render();
      const { status, answer } = await held('mosaic/set', {
        channel: view.channel, mode: view.mode, field, value: row.box.value,
      });
      if (status === 200) {
        view.info = null;
        view.windows = { input: answer.input, output: answer.output };
        setPending(row, false);
        return;
      }
      view.info = infoOf(answer);
      // As the dialog's message box: a value out of range is cleared.
      if (answer.code === 'out-of-range') row.box.value = '';
    });
  }

  async function saveChannel() {
    const values = (side) => allRows.filter((row) => Math.floor(row.index / 4) === SIDES.indexOf(side)).map((row) => row.box.value);
    await busyWhile(async () => {
      const { status, answer } = await held('mosaic/save', {
        channel: view.channel, mode: view.mode, input: values('input'), output: values('output'),
      });
      view.info = status === 200 ? MOSAIC_TEXTS.saved : infoOf(answer);
    });
  }

  async function chooseMode(mode) {
    if (view.fromFile) {
      view.mode = mode;
      return load();
    }
    // As the dialog: the device is switched to the mode, then its windows in it are read.
    await busyWhile(async () => {
      const { status, answer } = await held('mosaic/mode', { mode });
      if (status === 200) view.mode = mode;
      else view.info = infoOf(answer);
    });
    if (view.mode === mode) await read();
  }

  // --- events ---
  for (const button of channelButtons) {
    button.addEventListener('click', async () => {
      if (view.busy) return;
      const previous = view.channel;
      view.channel = Number(button.dataset.channel);
      // As the dialog: a channel that could not be read leaves the values going to the one before.
      if ((await fetchChannel()) === false) {
        view.channel = previous;
        render();
      }
    });
  }
  for (const button of modeButtons) {
    button.addEventListener('click', () => !view.busy && chooseMode(Number(button.dataset.mosaicMode)));
  }
  fileBox.addEventListener('change', () => {
    view.fromFile = fileBox.checked;
    if (view.fromFile) load();
  });
  for (const row of allRows) {
    row.box.addEventListener('input', () => setPending(row, true));
    row.box.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        send(row);
      }
    });
    row.saving.addEventListener('click', () => send(row));
    for (const step of [row.less, row.more]) {
      step.addEventListener('click', () => {
        const now = Number.parseInt(row.box.value, 10);
        row.box.value = String((Number.isNaN(now) ? 0 : now) + Number(step.dataset.step));
        setPending(row, true);
      });
    }
  }
  refresh.addEventListener('click', () => !view.busy && fetchChannel());
  save.addEventListener('click', () => !view.busy && saveChannel());
  // The menu hides the section by marking it away: the line is given back then.
  new MutationObserver(() => section.dataset.away === 'true' && hold.release() && render()).observe(section, { attributes: true, attributeFilter: ['data-away'] });
  window.addEventListener('pagehide', () => hold.release());
  // Each time the menu shows the section: the line taken as the dialog takes it when it opens,
  // the mode the device is in, and the channel read.
  async function show() {
    if (view.busy) return;
    if (!hold.id()) {
      const refused = await hold.take();
      if (refused) {
        view.info = infoOf(refused);
        render();
        return;
      }
    }
    view.mode = context.state()?.mosaic_mode ?? view.mode;
    fetchChannel();
  }

  // --- drawing ---
  function drawSide(part) {
    const resolution = view.resolution ?? { width: context.state()?.width ?? 1024, height: context.state()?.height ?? 768 };
    part.svg.setAttribute('viewBox', `0 0 ${resolution.width} ${resolution.height}`);
    part.background.setAttribute('width', resolution.width);
    part.background.setAttribute('height', resolution.height);
    const shown = view.windows?.[part.side];
    part.area.style.display = shown ? '' : 'none';
    if (shown) {
      part.area.setAttribute('x', shown.hstart);
      part.area.setAttribute('y', shown.vstart);
      part.area.setAttribute('width', Math.max(0, shown.width));
      part.area.setAttribute('height', Math.max(0, shown.height));
    }
    part.corner.setAttribute('x', resolution.width - resolution.width / 60);
    part.corner.setAttribute('y', resolution.height - resolution.height / 30);
    part.corner.setAttribute('font-size', resolution.height / 14);
    part.corner.textContent = view.corner || `(${resolution.width},${resolution.height})`;
    part.svg.setAttribute('aria-label', `${say(MOSAIC_TEXTS[`${part.side}Legend`])} ${shown ? `${shown.width}x${shown.height}+${shown.hstart}+${shown.vstart}` : ''}`);
  }

  function render() {
    const s = context.state() ?? {};
    const usable = s.link_up === true && hold.id() !== null;
    heading.textContent = say(MOSAIC_TEXTS.caption);
    channelLegend.textContent = say(MOSAIC_TEXTS.channelGroup);
    modeLegend.textContent = say(MOSAIC_TEXTS.modeGroup);
    fileLabel.textContent = say(MOSAIC_TEXTS.fileSource);
    fileBox.checked = view.fromFile;
    // The file and Save need no line, but the device's resolution and the page's hold: the
    // section is greyed as the panel is while the device does not answer or another holds the
    // line.
    const off = view.busy || !usable;
    for (const button of channelButtons) {
      const channel = Number(button.dataset.channel);
      button.setAttribute('aria-pressed', String(channel === view.channel));
      button.disabled = off || channel > view.channels;
    }
    for (const button of modeButtons) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.mosaicMode) === view.mode));
      button.disabled = off;
    }
    fileBox.disabled = off;
    for (const part of sides) {
      part.title.textContent = say(MOSAIC_TEXTS[`${part.side}Group`]);
      for (const row of part.rows) {
        row.label.textContent = say(FIELD_LABELS[row.index]);
        row.saving.textContent = say(MOSAIC_TEXTS.saving);
        row.saving.disabled = off;
        row.less.disabled = off;
        row.more.disabled = off;
        row.box.disabled = off;
        row.less.setAttribute('aria-label', `${say(FIELD_LABELS[row.index])} ${say(MOSAIC_TEXTS.less)}`);
        row.more.setAttribute('aria-label', `${say(FIELD_LABELS[row.index])} ${say(MOSAIC_TEXTS.more)}`);
      }
      part.rules.forEach((rule, k) => {
        const which = SIDES.indexOf(part.side) * 2 + k;
        rule.textContent = `${say(SUM_RULES[which])} ${view.limits?.[which] ?? ''}`;
      });
      drawSide(part);
    }
    legendTitle.textContent = say(MOSAIC_TEXTS.colourGroup);
    const legendTexts = { pending: 'pendingLegend', applied: 'appliedLegend', input: 'inputLegend', output: 'outputLegend', bg: 'backgroundLegend' };
    for (const item of swatches) item.label.textContent = say(MOSAIC_TEXTS[legendTexts[item.kind]]);
    refresh.textContent = say(MOSAIC_TEXTS.refresh);
    save.textContent = say(MOSAIC_TEXTS.save);
    refresh.disabled = off;
    save.disabled = off;
    infoLabel.textContent = `${say(MOSAIC_TEXTS.info)}: `;
    const info = view.info ?? '';
    infoText.textContent = typeof info === 'string' ? info : say(info);
    // A holder of the line is named at the top of the page already.
    if (s.link_up !== true && view.info === null) infoText.textContent = say(MOSAIC_TEXTS.down);
  }

  render();
  return { render, show, label: () => say(MOSAIC_TEXTS.menu) };
}
