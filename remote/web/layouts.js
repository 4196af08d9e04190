// The Wall layouts dialog in the browser: the layouts kept, Read wall and save, Put back and
// Compare with their progress and Cancel, Delete, and a layout's file saved or opened. A job on
// the device is told by the "layout" events, so every page open on the program follows it. The
// dialog's words come with the list and the program's answers, in both languages.
let request = null; // (method, path, body) => {status, answer}, null when unreachable
let language = () => 'en';
let words = null; // the dialog's texts, from the list
let layouts = []; // as the list answers
let selected = []; // names chosen, in the order they were chosen: two at most
let job = null; // the job under way as its last event told it
let info = null; // the information line: {zh, en} or a text
let infoKind = 'ok';
let table = null; // {rows: {zh, en}, sides: [first, second] or null}

const section = document.createElement('section');
section.id = 'layouts-view';
section.className = 'card layouts';
section.setAttribute('aria-labelledby', 'h-layouts');
section.innerHTML = `
  <h2 id="h-layouts"></h2>
  <h3 id="h-layout-list" data-w="list"></h3>
  <table class="layout-list" aria-labelledby="h-layout-list"><thead><tr></tr></thead><tbody></tbody></table>
  <div class="layout-buttons">
    <button type="button" data-op="put_back"></button>
    <button type="button" data-op="compare"></button>
    <button type="button" data-op="delete"></button>
    <button type="button" data-op="save_file"></button>
    <button type="button" data-op="open_file"></button>
    <input type="file" accept=".ini" hidden>
  </div>
  <div class="read-wall">
    <label class="field"><span data-w="name"></span><input name="layout-name" maxlength="64" autocomplete="off"></label>
    <button type="button" data-op="read_save"></button>
  </div>
  <div class="layout-job">
    <p class="progress-text" aria-live="polite"></p>
    <progress max="1" value="0"></progress>
    <button type="button" data-op="cancel"></button>
  </div>
  <h3 id="h-differences" data-w="differences"></h3>
  <table class="differences" aria-labelledby="h-differences"><thead><tr></tr></thead><tbody></tbody></table>
  <p class="layout-info" role="status" aria-live="polite"><b data-w="info"></b> <span></span></p>`;

const $ = (selector) => section.querySelector(selector);
const fileBox = $('input[type="file"]');
const nameBox = $('input[name="layout-name"]');

function word(key) {
  return words?.[key]?.[language()] ?? '';
}

// A text of the program's in both languages, or one that has only one.
function inLanguage(text) {
  if (text === null || text === undefined) return '';
  return typeof text === 'string' ? text : (text[language()] ?? '');
}

function say(text, kind = 'ok') {
  info = text;
  infoKind = kind;
  renderInfo();
}

// The answer's own text in the page's language when it has one, else its message.
function answerText(result) {
  if (!result) return '–';
  const { answer, status } = result;
  return answer.info ?? answer.message ?? answer.code ?? `HTTP ${status}`;
}

function cell(tag, text, label) {
  const element = document.createElement(tag);
  element.textContent = text;
  if (label !== undefined) element.dataset.label = label;
  return element;
}

function renderList() {
  const columns = words?.list_columns ?? [];
  $('.layout-list thead tr').replaceChildren(...columns.map((column) => cell('th', inLanguage(column))));
  const label = (index) => inLanguage(columns[index]);
  $('.layout-list tbody').replaceChildren(
    ...layouts.map((layout) => {
      const row = document.createElement('tr');
      row.tabIndex = 0;
      row.dataset.name = layout.name;
      row.setAttribute('aria-selected', String(selected.includes(layout.name)));
      const note = layout.problem ? inLanguage(layout.problem) : inLanguage(layout.note);
      row.append(
        cell('td', layout.name, label(0)),
        cell('td', layout.read_at ?? '', label(1)),
        cell('td', layout.model ?? '', label(2)),
        cell('td', layout.resolution ?? '', label(3)),
        cell('td', note, label(4)),
      );
      if (layout.problem) row.dataset.problem = 'true';
      const choose = () => {
        // As the dialog's list: one layout, or two to compare; a third replaces the first.
        selected = selected.includes(layout.name)
          ? selected.filter((name) => name !== layout.name)
          : [...selected, layout.name].slice(-2);
        renderList();
      };
      row.addEventListener('click', choose);
      row.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          choose();
        }
      });
      return row;
    }),
  );
}

function renderTable() {
  const columns = (words?.difference_columns ?? []).map(inLanguage);
  // The two sides compared: the layout and the device, or two layouts by their names.
  if (table?.sides) [columns[4], columns[5]] = table.sides;
  $('.differences thead tr').replaceChildren(...columns.map((column) => cell('th', column)));
  const rows = table ? (table.rows[language()] ?? []) : [];
  $('.differences tbody').replaceChildren(
    ...rows.map((cells) => {
      const row = document.createElement('tr');
      row.append(...cells.map((text, index) => cell('td', text, columns[index])));
      return row;
    }),
  );
  $('.differences').hidden = rows.length === 0;
}

function renderInfo() {
  const line = $('.layout-info');
  line.querySelector('span').textContent = inLanguage(info);
  line.dataset.kind = infoKind;
}

function renderJob() {
  const running = job?.state === 'running';
  $('.layout-job').dataset.running = String(running);
  $('.progress-text').textContent = running ? (job.cancelling ? word('cancelling') : inLanguage(job.progress)) : '';
  const bar = $('progress');
  if (running) {
    bar.max = Math.max(1, job.total ?? 1);
    bar.value = job.done ?? 0;
  }
  $('[data-op="cancel"]').disabled = !running || job.cancelling === true;
  for (const button of section.querySelectorAll('[data-op]:not([data-op="cancel"])')) button.disabled = running;
  nameBox.disabled = running;
}

function render() {
  if (!words) return;
  $('#h-layouts').textContent = word('caption');
  for (const element of section.querySelectorAll('[data-w]')) element.textContent = word(element.dataset.w);
  for (const button of section.querySelectorAll('[data-op]')) button.textContent = word(button.dataset.op);
  renderList();
  renderTable();
  renderInfo();
  renderJob();
}

function take(answer) {
  if (answer.texts?.caption) words = answer.texts;
  if (Array.isArray(answer.layouts)) {
    layouts = answer.layouts;
    selected = selected.filter((name) => layouts.some((layout) => layout.name === name));
  }
}

async function load() {
  const result = await request('GET', 'layouts');
  if (result?.status === 200) take(result.answer);
  else say(answerText(result), 'error');
  render();
}

const path = (name, rest = '') => `layouts/${encodeURIComponent(name)}${rest}`;

function layoutOf(name) {
  return layouts.find((layout) => layout.name === name);
}

// One layout chosen, or the dialog's request to choose one.
function oneChosen() {
  if (selected.length === 1) return selected[0];
  say(words.select_one, 'error');
  return null;
}

// A job's start: its progress and end come as events.
async function start(name, verb, body) {
  say('…', 'pending');
  const result = await request('POST', path(name, `/${verb}`), body);
  if (result?.status !== 202) return say(answerText(result), 'error');
  table = null;
  renderTable();
  say('', 'ok');
}

const operations = {
  async read_save() {
    const name = nameBox.value;
    const kept = layoutOf(name);
    if (kept?.questions && !confirm(inLanguage(kept.questions.replace))) return;
    await start(name, 'save');
  },
  async put_back() {
    const name = oneChosen();
    if (name === null) return;
    const question = layoutOf(name)?.questions?.put_back;
    if (question && !confirm(inLanguage(question))) return;
    await start(name, 'recall');
  },
  async compare() {
    if (selected.length === 1) return start(selected[0], 'compare');
    if (selected.length !== 2) return say(words.select_one_or_two, 'error');
    const [first, second] = selected;
    const result = await request('POST', path(first, '/compare'), { with: second });
    if (result?.status !== 200) return say(answerText(result), 'error');
    table = { rows: result.answer.rows, sides: result.answer.sides };
    renderTable();
    say(result.answer.info);
  },
  async delete() {
    const name = oneChosen();
    if (name === null) return;
    const question = layoutOf(name)?.questions?.delete;
    if (question && !confirm(inLanguage(question))) return;
    const result = await request('DELETE', path(name));
    if (result?.status !== 200) return say(answerText(result), 'error');
    take(result.answer);
    render();
    say(result.answer.info);
  },
  async save_file() {
    const name = oneChosen();
    if (name === null) return;
    const result = await request('GET', path(name, '/file'));
    if (result?.status !== 200) return say(answerText(result), 'error');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([result.answer.file], { type: 'text/plain' }));
    link.download = result.answer.file_name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  },
  open_file() {
    fileBox.value = '';
    fileBox.click();
  },
  async cancel() {
    if (job?.state !== 'running') return;
    job.cancelling = true;
    renderJob();
    await request('POST', 'layouts/jobs/current/cancel', {});
  },
};

// A file opened is kept under its own name, or the one typed; one of that name is replaced only
// after the dialog's question.
async function upload(file) {
  const name = nameBox.value || file.name.replace(/\.ini$/i, '');
  const text = await file.text();
  let result = await request('PUT', path(name, '/file'), { file: text });
  if (result?.status === 409 && result.answer.code === 'exists') {
    if (!confirm(inLanguage(result.answer.info))) return;
    result = await request('PUT', path(name, '/file'), { file: text, replace: true });
  }
  if (result?.status !== 200) return say(answerText(result), 'error');
  take(result.answer);
  selected = [name];
  render();
  say(result.answer.info);
}

for (const button of section.querySelectorAll('[data-op]')) {
  button.addEventListener('click', () => operations[button.dataset.op]());
}
fileBox.addEventListener('change', () => fileBox.files[0] && upload(fileBox.files[0]));

// `call(method, path, body)` sends a request with the token; `languageNow()` is the page's.
export function initLayouts(call, languageNow) {
  request = call;
  language = languageNow;
  return section;
}

export function showLayouts() {
  return load();
}

export function relabelLayouts() {
  render();
}

// A "layout" event: a job's progress, or its end with the information line and the table.
export function layoutEvent(event) {
  if (event.state === 'running') {
    const cancelling = job?.state === 'running' && job.cancelling;
    job = { ...event, cancelling };
    renderJob();
    return;
  }
  job = event;
  if (event.rows) table = { rows: event.rows, sides: null };
  say(event.info ?? event.message, event.state === 'done' ? 'ok' : 'error');
  renderTable();
  renderJob();
  load();
}

// The dialog's caption, once the first list has brought it.
export function layoutsLabel() {
  return word('caption') || '…';
}
