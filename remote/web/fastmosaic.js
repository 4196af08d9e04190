// Fast Mosaic in the page: one more view of the dialog's core, over the fast-mosaic/... requests.
// The words, the grid's refusals, the calculation and the bounds of a Set are the program's: the
// page sends what was typed and shows the answer. While the section is shown the page holds the
// line, renewing its lease; leaving the section, or the tab, gives it back. A value goes out only
// by its window's own Set button; the +/- buttons change the Adjusted text, never the device.
import { lineHold } from './line_hold.js';

// By the dialog's field order: the label's word, and the field as the program names it.
const FIELDS = [
  'inputWidth', 'inputHeight', 'inputHStart', 'inputVStart',
  'outputWidth', 'outputHeight', 'outputHStart', 'outputVStart',
];
const FIELD_NAMES = [
  'input-width', 'input-height', 'input-hstart', 'input-vstart',
  'output-width', 'output-height', 'output-hstart', 'output-vstart',
];
const SIDES = ['input', 'output'];
const ADJUSTMENT = 65536; // an Adjusted box is a signed 16-bit number: one step past the end wraps

function element(tag, attributes = {}, children = []) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  for (const child of children) made.append(child);
  return made;
}

// `context`: token(), language(), state() of the page and its call(method, path, body); `section`
// the empty container, shown by the menu; `texts` the dialog's words as the program serves them.
export function startFastMosaic(context, section, texts) {
  const view = {
    texts,
    device: null, // what Detect said: {resolution, outputs, mode, modelRow}
    grid: { rows: 1, columns: 1 },
    preset: 0,
    cells: [], // [{width, height}] as typed, row by row
    selected: 0,
    calculated: FIELDS.map(() => '0'),
    adjusted: FIELDS.map(() => '0'),
    pending: new Set(), // indexes of boxes written and not yet sent: "c3", "a3"
    settable: false,
    busy: false,
    detecting: false,
    info: [], // [[zh, en] or a text]
  };
  const lang = () => (context.language() === 'zh' ? 'zh' : 'en');
  const word = (name) => view.texts?.[lang()]?.[name] ?? '';
  const say = (told) => (typeof told === 'string' ? told : told[lang() === 'zh' ? 0 : 1]);
  const toldOf = (answer) => [answer.message_zh, answer.message_en];

  // --- the section's parts ---
  const heading = element('h2', { id: 'h-fast-mosaic' });
  const detect = element('button', { type: 'button', id: 'fm-detect' });
  const resolutionLabel = element('span');
  const resolutionName = element('output', { id: 'fm-resolution' });
  const outLegend = element('legend');
  const outButtons = [0, 1, 2, 3].map((k) => element('button', { type: 'button', 'data-out-window': String(k), 'aria-pressed': 'false', disabled: '' }));
  const modeLegend = element('legend');
  const modeButtons = [0, 1, 2].map((m) => element('button', { type: 'button', 'data-fm-mode': String(m), 'aria-pressed': 'false' }, [`Mode${m}`]));
  const layoutLegend = element('legend');
  const presetButtons = [];
  const presetRow = element('div', { class: 'grid fm-presets' });
  const rowLabel = element('label', { for: 'fm-rows' });
  const rowBox = element('input', { id: 'fm-rows', inputmode: 'numeric', autocomplete: 'off', value: '1' });
  const columnLabel = element('label', { for: 'fm-columns' });
  const columnBox = element('input', { id: 'fm-columns', inputmode: 'numeric', autocomplete: 'off', value: '1' });
  const ok = element('button', { type: 'button', id: 'fm-ok' });
  const previewCaption = element('h3', { id: 'fm-preview-caption' });
  const preview = element('div', { class: 'fm-preview', id: 'fm-preview' });
  const mosaicTitle = element('h3');
  const autoCalculate = element('button', { type: 'button', id: 'fm-auto' });
  const sides = SIDES.map((side, s) => {
    const title = element('h3', { 'data-fm-caption': side });
    const heads = [element('span'), element('span')];
    const rows = [0, 1, 2, 3].map((k) => {
      const index = s * 4 + k;
      const label = element('label', { for: `fm-a${index}` });
      const calculated = element('input', { id: `fm-c${index}`, 'data-fm-calculated': FIELDS[index], inputmode: 'numeric', autocomplete: 'off', 'data-pending': 'false' });
      const adjusted = element('input', { id: `fm-a${index}`, 'data-fm-adjusted': FIELDS[index], inputmode: 'numeric', autocomplete: 'off', 'data-pending': 'false' });
      const less = element('button', { type: 'button', class: 'step', 'data-step': '-1' }, ['−']);
      const more = element('button', { type: 'button', class: 'step', 'data-step': '1' }, ['+']);
      const row = element('div', { class: 'fm-row' }, [label, calculated, element('span', { class: 'fm-plus' }, ['+']), element('div', { class: 'stepper' }, [less, adjusted, more])]);
      return { index, label, calculated, adjusted, less, more, row };
    });
    const set = element('button', { type: 'button', 'data-fm-set': side });
    const part = element('div', { class: 'fm-side' }, [title, element('div', { class: 'fm-row fm-heads' }, [element('span'), heads[0], element('span'), heads[1]]), ...rows.map((r) => r.row), set]);
    return { side, title, heads, rows, set, part };
  });
  const info = element('div', { id: 'fm-info', class: 'info', role: 'status' });

  section.append(
    heading,
    element('div', { class: 'fm-device' }, [detect, element('p', {}, [resolutionLabel, ' ', resolutionName])]),
    element('fieldset', {}, [outLegend, element('div', { class: 'grid four-across' }, outButtons)]),
    element('fieldset', {}, [modeLegend, element('div', { class: 'grid three' }, modeButtons)]),
    element('fieldset', {}, [layoutLegend, presetRow, element('div', { class: 'fm-typed' }, [rowLabel, rowBox, element('span', {}, ['X']), columnLabel, columnBox, ok])]),
    previewCaption,
    preview,
    element('div', { class: 'fm-mosaic' }, [mosaicTitle, autoCalculate]),
    element('div', { class: 'fm-sides' }, sides.map((s) => s.part)),
    info,
  );
  const allRows = sides.flatMap((s) => s.rows);

  // --- requests ---
  const call = async (method, path, body) => (await context.call(method, path, body)) ?? { status: 0, answer: { message: 'server not reachable' } };
  const post = (path, body) => call('POST', path, body);
  // Why a request was refused, as the program said it, in both languages where it has them.
  const refusalOf = (answer) => (answer.message_en !== undefined ? toldOf(answer) : answer.message ?? answer.code ?? '');
  // The section greyed while a request is out: the dialog takes no input while it exchanges.
  async function busyWhile(work) {
    view.busy = true;
    render();
    await work().finally(() => {
      view.busy = false;
      render();
    });
  }

  // --- the hold ---
  const hold = lineHold(context, 'fast-mosaic', post, (answer) => dropHold([refusalOf(answer)]));
  async function take() {
    const refused = await hold.take();
    if (refused) view.info = [refusalOf(refused)];
    return !refused;
  }
  function dropHold(why) {
    if (why) view.info = why;
    render();
  }
  function release(leaving = false) {
    if (hold.release()) dropHold(leaving ? null : []);
  }
  // A hold's exchange: taken first when the page has none.
  async function exchange(path, body) {
    if (!hold.id() && !(await take())) return null;
    const reply = await post(path, { hold: hold.id(), ...body });
    if (reply.answer.code === 'hold-ended') {
      hold.forget();
      dropHold();
    }
    return reply;
  }

  // --- what the dialog does ---
  function resolution() {
    return view.device?.resolution ?? { width: context.state()?.width || 1024, height: context.state()?.height || 768 };
  }
  function rebuildGrid(grid) {
    const { width, height } = resolution();
    view.grid = grid;
    view.cells = Array.from({ length: grid.rows * grid.columns }, () => ({ width: String(width), height: String(height) }));
    selectCell(0);
  }
  function selectCell(cell) {
    view.selected = cell;
    view.settable = false;
    render();
  }
  function writeBox(kind, index, text) {
    (kind === 'c' ? view.calculated : view.adjusted)[index] = text;
    view.pending.add(`${kind}${index}`);
  }

  async function runDetect() {
    view.detecting = true;
    await busyWhile(async () => {
      const reply = await exchange('fast-mosaic/detect', {});
      view.detecting = false;
      if (!reply) return;
      if (reply.status !== 200) {
        view.info = [refusalOf(reply.answer)];
        return;
      }
      const a = reply.answer;
      view.device = { resolution: a.resolution, outputs: a.outputs, mode: a.mosaic_mode, modelRow: a.model_row, name: a.resolution_name, preview: [a.preview_zh, a.preview_en] };
      view.info = [];
    });
  }

  async function chooseMode(mode) {
    await busyWhile(async () => {
      const reply = await exchange('fast-mosaic/mode', { mode });
      if (!reply) return;
      if (reply.status === 200) view.device.mode = mode;
      view.info = [refusalOf(reply.answer)];
    });
  }

  // The grid judged as the dialog's OK judges the typed sizes: by the calculation's own check,
  // which comes before any screen's sizes are looked at.
  async function judgeGrid(rows, columns) {
    const { status, answer } = await post('fast-mosaic/calculate', { rows, columns, cells: [], selected: 0 });
    view.info = (answer.grid_messages ?? []).map(toldOf);
    if (status !== 200 && !answer.grid_messages) view.info = [refusalOf(answer)];
    return status === 200 ? answer.grid : null;
  }

  async function choosePreset(k) {
    const preset = view.texts.presets[k];
    view.preset = k;
    rowBox.value = String(preset.rows);
    columnBox.value = String(preset.columns);
    view.info = [];
    rebuildGrid({ rows: preset.rows, columns: preset.columns });
  }

  async function typedGrid() {
    await busyWhile(async () => {
      const grid = await judgeGrid(rowBox.value, columnBox.value);
      if (grid) rebuildGrid(grid);
    });
  }

  async function calculate() {
    for (let k = 0; k < FIELDS.length; ++k) writeBox('a', k, '0');
    await busyWhile(async () => {
      const { status, answer } = await post('fast-mosaic/calculate', {
        rows: view.grid.rows, columns: view.grid.columns, cells: view.cells, selected: view.selected,
      });
      if (status !== 200) {
        view.info = answer.grid_messages ? answer.grid_messages.map(toldOf) : [refusalOf(answer)];
        return;
      }
      view.info = answer.notices.map(toldOf);
      for (const notice of answer.notices) {
        if (notice.correction) view.cells[notice.correction.cell][notice.correction.entry] = String(notice.correction.value);
      }
      if (answer.input) {
        SIDES.forEach((side, s) => ['width', 'height', 'hstart', 'vstart'].forEach((member, k) => writeBox('c', s * 4 + k, String(answer[side][member]))));
      }
      if (answer.outcome !== 'substandard') view.settable = true;
    });
  }

  async function set(side) {
    await busyWhile(async () => {
      const reply = await exchange('fast-mosaic/set', {
        side, screen: view.selected, calculated: view.calculated, adjusted: view.adjusted,
      });
      if (!reply) return;
      const fields = reply.answer.fields;
      if (!fields) {
        view.info = [refusalOf(reply.answer)];
        return;
      }
      view.info = fields.filter((f) => f.message_en !== undefined).map(toldOf);
      for (const field of fields) {
        if (field.code !== 'ok') continue;
        const index = FIELD_NAMES.indexOf(field.field);
        view.pending.delete(`c${index}`);
        view.pending.delete(`a${index}`);
      }
    });
  }

  function step(index, by) {
    const now = Number.parseInt(view.adjusted[index].trim(), 10);
    const next = (Number.isNaN(now) ? 0 : now) + by;
    const wrapped = ((((next + ADJUSTMENT / 2) % ADJUSTMENT) + ADJUSTMENT) % ADJUSTMENT) - ADJUSTMENT / 2;
    writeBox('a', index, String(wrapped));
    render();
  }

  // --- events ---
  detect.addEventListener('click', () => !view.busy && runDetect());
  for (const button of modeButtons) button.addEventListener('click', () => !view.busy && chooseMode(Number(button.dataset.fmMode)));
  ok.addEventListener('click', () => !view.busy && typedGrid());
  autoCalculate.addEventListener('click', () => !view.busy && calculate());
  for (const part of sides) part.set.addEventListener('click', () => !view.busy && set(part.side));
  for (const row of allRows) {
    row.calculated.addEventListener('input', () => {
      view.calculated[row.index] = row.calculated.value;
      view.pending.add(`c${row.index}`);
      render();
    });
    row.adjusted.addEventListener('input', () => {
      view.adjusted[row.index] = row.adjusted.value;
      view.pending.add(`a${row.index}`);
      render();
    });
    row.less.addEventListener('click', () => step(row.index, -1));
    row.more.addEventListener('click', () => step(row.index, 1));
  }
  // The menu hides the section by marking it away: the line is given back then.
  new MutationObserver(() => section.dataset.away === 'true' && release()).observe(section, { attributes: true, attributeFilter: ['data-away'] });
  window.addEventListener('pagehide', () => release(true));

  // Each time the menu shows the section: the line taken and the device detected, as the dialog
  // does when it opens.
  function show() {
    if (!view.busy) runDetect();
  }

  // --- drawing ---
  function drawPreview(off) {
    preview.style.setProperty('--columns', String(view.grid.columns));
    const cells = [...preview.children];
    if (cells.length !== view.cells.length) {
      preview.replaceChildren(...view.cells.map((_, cell) => {
        const out = element('button', { type: 'button', class: 'fm-out', 'data-screen': String(cell) });
        out.addEventListener('click', () => selectCell(cell));
        const width = element('input', { inputmode: 'numeric', autocomplete: 'off', 'data-cell-width': String(cell) });
        const height = element('input', { inputmode: 'numeric', autocomplete: 'off', 'data-cell-height': String(cell) });
        width.addEventListener('input', () => (view.cells[cell].width = width.value));
        height.addEventListener('input', () => (view.cells[cell].height = height.value));
        return element('div', { class: 'fm-cell' }, [out, element('label', {}, [element('span'), width]), element('label', {}, [element('span'), height])]);
      }));
    }
    [...preview.children].forEach((part, cell) => {
      const [out, widthLabel, heightLabel] = part.children;
      out.textContent = view.texts?.out_captions[cell] ?? '';
      out.setAttribute('aria-pressed', String(cell === view.selected));
      out.disabled = off;
      widthLabel.firstChild.textContent = word('cellWidth');
      heightLabel.firstChild.textContent = word('cellHeight');
      for (const [box, member] of [[widthLabel.lastChild, 'width'], [heightLabel.lastChild, 'height']]) {
        if (box.value !== view.cells[cell][member]) box.value = view.cells[cell][member];
        box.disabled = off;
      }
    });
  }

  function render() {
    const s = context.state() ?? {};
    const mine = hold.id() !== null;
    const off = view.busy || !mine;
    // What stays off until a Detect succeeded, as the dialog keeps its presets, modes and OK.
    const specOff = off || view.device === null;
    heading.textContent = word('caption');
    detect.textContent = view.detecting ? word('detecting') : word('detect');
    detect.disabled = view.busy || s.link_up !== true;
    resolutionLabel.textContent = `${word('resolution')}:`;
    resolutionName.textContent = view.device?.name ?? '';
    outLegend.textContent = word('outWindow');
    outButtons.forEach((button, k) => {
      button.textContent = String(view.texts?.out_windows[k] ?? '');
      button.setAttribute('aria-pressed', String(view.device?.modelRow === k));
    });
    modeLegend.textContent = word('mode');
    modeButtons.forEach((button, m) => {
      button.setAttribute('aria-pressed', String(view.device?.mode === m));
      button.disabled = specOff;
    });
    layoutLegend.textContent = word('layout');
    if (view.texts && presetButtons.length === 0) {
      view.texts.presets.forEach((preset, k) => {
        const button = element('button', { type: 'button', 'data-preset': preset.label }, [preset.label]);
        button.addEventListener('click', () => !view.busy && choosePreset(k));
        presetButtons.push(button);
      });
      presetRow.replaceChildren(...presetButtons);
    }
    presetButtons.forEach((button, k) => {
      button.setAttribute('aria-pressed', String(k === view.preset));
      button.disabled = specOff;
    });
    rowLabel.textContent = word('row');
    columnLabel.textContent = word('column');
    ok.textContent = word('ok');
    ok.disabled = specOff;
    rowBox.disabled = off;
    columnBox.disabled = off;
    previewCaption.textContent = view.device ? say(view.device.preview) : word('preview');
    drawPreview(off);
    mosaicTitle.textContent = word('mosaic');
    autoCalculate.textContent = word('autoCalculate');
    autoCalculate.disabled = off;
    for (const part of sides) {
      part.title.textContent = view.texts?.[lang()]?.[`${part.side}Captions`][view.selected] ?? '';
      part.heads[0].textContent = word('calculated');
      part.heads[1].textContent = word('adjusted');
      part.set.textContent = word('set');
      part.set.disabled = off || !view.settable;
      for (const row of part.rows) {
        row.label.textContent = word(FIELDS[row.index]);
        for (const [box, kind, values] of [[row.calculated, 'c', view.calculated], [row.adjusted, 'a', view.adjusted]]) {
          if (box.value !== values[row.index]) box.value = values[row.index];
          box.dataset.pending = String(view.pending.has(`${kind}${row.index}`));
          box.disabled = off;
        }
        row.less.disabled = off;
        row.more.disabled = off;
        row.less.setAttribute('aria-label', `${word(FIELDS[row.index])} −1`);
        row.more.setAttribute('aria-label', `${word(FIELDS[row.index])} +1`);
      }
    }
    info.replaceChildren(...view.info.map((told) => element('p', {}, [say(told)])));
  }

  rebuildGrid(view.grid);
  return { render, show };
}
