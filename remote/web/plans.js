// The Program dialog's four plan pages in the browser: each kind's list, Add, Modify and Delete
// (asking first). The program judges every change by the pages' own rules and answers with the
// lists as they then are; the dialog's words come with the list, in both languages.
const KINDS = ['day', 'week', 'month', 'once'];

let request = null; // (method, path, body) => {status, answer}, null when unreachable
let language = () => 'en';
let words = null; // the dialog's texts, from the list
let lists = null; // the plans by kind
let questions = {}; // the pages' delete questions by kind
let kind = 'day';
let selected = null; // the key of the row chosen

const section = document.createElement('section');
section.id = 'plans-view';
section.className = 'card program';
section.setAttribute('aria-labelledby', 'h-program');
section.innerHTML = `
  <h2 id="h-program"></h2>
  <div class="kind-tabs" role="tablist"></div>
  <ul class="plan-rows" role="listbox" aria-labelledby="h-program"></ul>
  <form class="plan-form">
    <label class="field"><span data-w="time"></span><input name="time" type="time" step="1" required value="08:00:00"></label>
    <label class="field" data-for="week"><span data-w="weekday"></span><select name="weekday"></select></label>
    <label class="field" data-for="month"><span data-w="monthDay"></span><select name="day"></select></label>
    <label class="field" data-for="once"><span data-w="date"></span><input name="date" type="date" required></label>
    <fieldset class="field effects-choice"><legend data-w="effect"></legend></fieldset>
    <label class="field" data-value="source"><span data-w="source"></span><select name="source"></select></label>
    <label class="field" data-value="level"><span>Brightness</span><select name="level"></select></label>
    <div class="plan-buttons">
      <button type="button" data-op="add"></button>
      <button type="button" data-op="modify"></button>
      <button type="button" data-op="delete"></button>
    </div>
  </form>
  <p class="plan-message" role="status" aria-live="polite"></p>`;

const $ = (selector) => section.querySelector(selector);
const form = $('.plan-form');
const message = $('.plan-message');

function say(text, kindOfText = 'ok') {
  message.textContent = text;
  message.dataset.kind = kindOfText;
}

function word(key) {
  const text = words?.[key];
  if (text === undefined) return '';
  return typeof text === 'string' ? text : text[language()];
}

function fillSelect(select, items) {
  select.replaceChildren(
    ...items.map(([value, text]) => {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = text;
      return option;
    }),
  );
}

// The lists of the editor, once the texts have come.
function buildEditor() {
  fillSelect(form.elements.weekday, words.weekdays.map((text, day) => [day, text]));
  fillSelect(form.elements.day, Array.from({ length: 31 }, (_, i) => [i + 1, String(i + 1).padStart(2, '0')]));
  fillSelect(form.elements.source, words.sources.map((text) => [text, text]));
  fillSelect(form.elements.level, Array.from({ length: 17 }, (_, level) => [level, level]));
  const effects = $('.effects-choice');
  for (const effect of words.effects) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'effect';
    radio.value = effect;
    const text = document.createElement('span');
    text.textContent = effect;
    label.append(radio, text);
    effects.append(label);
  }
  form.elements.effect[0].checked = true;
  for (const radio of form.elements.effect) radio.addEventListener('change', showFields);
  const today = new Date();
  form.elements.date.value = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
}

function effectChosen() {
  return [...form.elements.effect].find((radio) => radio.checked)?.value ?? 'Cut';
}

// Only the fields of the kind and of the effect are shown, as the editor enables them.
function showFields() {
  for (const field of form.querySelectorAll('[data-for]')) field.hidden = field.dataset.for !== kind;
  const brightness = effectChosen() === 'Brightness';
  form.querySelector('[data-value="source"]').hidden = brightness;
  form.querySelector('[data-value="level"]').hidden = !brightness;
}

function rowText(plan) {
  const day = kind === 'week' ? words.weekdays[plan.weekday] : kind === 'month' ? String(plan.day).padStart(2, '0') : kind === 'once' ? plan.date : null;
  return [`Time${plan.key}`, day, plan.time, plan.effect, plan.effect === 'Brightness' ? plan.level : plan.source]
    .filter((cell) => cell !== null)
    .join('  ');
}

function render() {
  if (!words) return;
  $('#h-program').textContent = word('program');
  for (const span of section.querySelectorAll('[data-w]')) span.textContent = word(span.dataset.w);
  for (const button of section.querySelectorAll('[data-op]')) button.textContent = word(button.dataset.op);
  const tabs = $('.kind-tabs');
  tabs.replaceChildren(
    ...KINDS.map((k, index) => {
      const tab = document.createElement('button');
      tab.type = 'button';
      tab.setAttribute('role', 'tab');
      tab.dataset.planKind = k;
      tab.setAttribute('aria-selected', String(k === kind));
      tab.textContent = words.tabs[index][language()];
      tab.addEventListener('click', () => {
        kind = k;
        selected = null;
        render();
      });
      return tab;
    }),
  );
  const rows = $('.plan-rows');
  rows.replaceChildren(
    ...(lists?.[kind] ?? []).map((plan) => {
      const item = document.createElement('li');
      item.setAttribute('role', 'option');
      item.tabIndex = 0;
      item.dataset.key = plan.key;
      item.setAttribute('aria-selected', String(plan.key === selected));
      item.textContent = rowText(plan);
      const choose = () => {
        selected = plan.key;
        takeIntoEditor(plan);
        render();
      };
      item.addEventListener('click', choose);
      item.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          choose();
        }
      });
      return item;
    }),
  );
  showFields();
}

// The row chosen opens the editor with its plan, as Modify does in the dialog.
function takeIntoEditor(plan) {
  form.elements.time.value = plan.time;
  for (const radio of form.elements.effect) radio.checked = radio.value === plan.effect;
  if (plan.effect === 'Brightness') form.elements.level.value = plan.level;
  else form.elements.source.value = plan.source;
  if (plan.weekday !== undefined) form.elements.weekday.value = plan.weekday;
  if (plan.day !== undefined) form.elements.day.value = plan.day;
  if (plan.date !== undefined) form.elements.date.value = plan.date;
}

function editedPlan() {
  const time = form.elements.time.value;
  const plan = { time: time.length === 5 ? `${time}:00` : time, effect: effectChosen() };
  if (plan.effect === 'Brightness') plan.level = Number(form.elements.level.value);
  else plan.source = form.elements.source.value;
  if (kind === 'week') plan.weekday = Number(form.elements.weekday.value);
  if (kind === 'month') plan.day = Number(form.elements.day.value);
  if (kind === 'once') plan.date = form.elements.date.value;
  return plan;
}

function take(answer) {
  if (answer.plans) lists = answer.plans;
  if (answer.texts?.program) words = answer.texts;
  if (answer.delete_question) questions = answer.delete_question;
}

// The answer's own text in the page's language when it has one, else its message.
function answerText(answer, status) {
  return answer.texts?.[language()] ?? answer.message ?? answer.code ?? `HTTP ${status}`;
}

async function load() {
  const result = await request('GET', 'plans');
  if (!result) return say('–', 'error');
  if (result.status !== 200) return say(answerText(result.answer, result.status), 'error');
  const first = !words;
  take(result.answer);
  if (first) buildEditor();
  render();
}

async function change(op) {
  if (op !== 'add' && selected === null) return say(word('selectItem'), 'error');
  if (op === 'delete' && !confirm(questions[kind])) return;
  const method = { add: 'POST', modify: 'PUT', delete: 'DELETE' }[op];
  const path = op === 'add' ? `plans/${kind}` : `plans/${kind}/${selected}`;
  say('…', 'pending');
  const result = await request(method, path, op === 'delete' ? undefined : editedPlan());
  if (!result) return say('–', 'error');
  const { status, answer } = result;
  take(answer);
  if (status === 200) {
    selected = null;
    say(`${word(op)}: OK`, 'ok');
  } else {
    say(answerText(answer, status), 'error');
  }
  render();
}

for (const button of section.querySelectorAll('[data-op]')) {
  button.addEventListener('click', () => change(button.dataset.op));
}

// `call(method, path, body)` sends a request with the token; `languageNow()` is the page's.
export function initPlans(call, languageNow) {
  request = call;
  language = languageNow;
  return section;
}

export function showPlans() {
  return load();
}

export function relabelPlans() {
  render();
}

// The Program dialog's caption, once the first list has brought it.
export function plansLabel() {
  return word('program') || '…';
}
