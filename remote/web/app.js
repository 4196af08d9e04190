// The browser panel: the main window's panel driven over the remote-control API. Everything it
// shows comes from the state events; a press is a POST whose answer is shown as its outcome.
import { joinFastMosaic } from './fastmosaic_menu.js';
import { startMosaic } from './mosaic.js';
import { fill, loadTexts, word } from './texts.js';
import { joinMenu, relabelMenu } from './menu.js';
import { connectionLabel, initConnection, relabelConnection, showConnection, updateConnection } from './connection.js';
import { initPlans, plansLabel, relabelPlans, showPlans } from './plans.js';
import { initLayouts, layoutEvent, layoutsLabel, relabelLayouts, showLayouts } from './layouts.js';

// The words first: the token's prompt and every section's are among them.
await loadTexts();

const TOKEN_KEY = 'tarvik.token';
const LANGUAGE_KEY = 'tarvik.language';
const TWO_PICTURES = new Set(['PIP', 'POP', 'Text']);
const OFFERED = { PIP: 'pip_offered', POP: 'pop_offered', Text: 'text_offered' };
// The identity report that carries the level comes once a poll cycle (2 s): until it does, the
// page shows (and steps from) the level it sent last.
const SENT_LEVEL_HOLD_MS = 2500;
const RETRY_MS = [1000, 2000, 4000, 5000];

const $ = (selector) => document.querySelector(selector);
const $$ = (selector) => [...document.querySelectorAll(selector)];

const ui = {
  link: $('#link'),
  held: $('#held'),
  port: $('#port'),
  model: $('#model'),
  firmware: $('#firmware'),
  serverLost: $('#server-lost'),
  tokenForm: $('#token-form'),
  tokenMessage: $('#token-message'),
  tokenInput: $('#token-input'),
  forgetToken: $('#forget-token'),
  outcome: $('#outcome'),
  panel: $('#panel'),
  sources: $$('[data-source]'),
  effects: $$('[data-effect]'),
  whySources: $('#why-sources'),
  whyEffects: $('#why-effects'),
  modes: $$('[data-mode]'),
  slider: $('#brightness'),
  level: $('#brightness-value'),
  darker: $('#darker'),
  brighter: $('#brighter'),
  kinds: $$('[data-kind]'),
  start: $('#start'),
  stop: $('#stop'),
  timerState: $('#timer-state'),
  timerNote: $('#timer-note'),
  plans: $$('[data-plan]'),
  statusText: $('#status-text'),
  languages: { zh: $('#lang-zh'), en: $('#lang-en') },
};

let language = chooseLanguage();
let token = takeToken();
let state = null; // the last state the server sent
let socket = null;
let serverLost = false;
let retries = 0;
let retryTimer = 0;
let firstState = true;
let pressCount = 0;
let outcome = null; // {kind, label, code, detail}, shown again when the language changes
let sentLevel = null; // {level, at}
let sliding = false;
let kindsTouched = false; // the operator's ticks stand until Start takes them

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null; // storage can be refused (private windows); the page still works for this visit
  }
}

function store(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // as above
  }
}

function chooseLanguage() {
  const kept = stored(LANGUAGE_KEY);
  if (kept === 'zh' || kept === 'en') return kept;
  return (navigator.language || '').toLowerCase().startsWith('zh') ? 'zh' : 'en';
}

// The fragment never reaches the server; it leaves the address bar at once so that the token is
// not in the history, a bookmark or a shoulder-surfer's view.
function takeToken() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  const given = fragment.get('token');
  if (given) {
    store(TOKEN_KEY, given.trim());
    history.replaceState(null, '', location.pathname + location.search);
    return given.trim();
  }
  return stored(TOKEN_KEY);
}

function t(key) {
  return word('page', key, language) ?? key;
}

function holderName(id) {
  return word('holders', id, language) ?? id;
}

// What the panel says when its rule refuses a press.
function rule(name) {
  return word('rules', name, language);
}

function applyLanguage() {
  document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
  document.title = t('title');
  for (const element of $$('[data-t]')) element.textContent = t(element.dataset.t);
  for (const element of $$('[data-t-label]')) element.setAttribute('aria-label', t(element.dataset.tLabel));
  for (const [code, button] of Object.entries(ui.languages)) {
    button.setAttribute('aria-pressed', String(code === language));
  }
  render();
  showOutcome();
  relabelPlans();
  relabelConnection();
  relabelLayouts();
  relabelMenu();
}

function askToken(wrong) {
  closeSocket();
  state = null;
  serverLost = false;
  ui.tokenMessage.textContent = t(wrong ? 'tokenWrong' : 'tokenAsk');
  ui.tokenMessage.dataset.t = wrong ? 'tokenWrong' : 'tokenAsk';
  ui.tokenForm.hidden = false;
  ui.panel.hidden = true;
  ui.tokenInput.value = '';
  ui.tokenInput.focus();
  render();
}

function forgetToken(wrong) {
  token = null;
  store(TOKEN_KEY, null);
  askToken(wrong);
}

// A 401 speaks of the token its request carried: one entered meanwhile is not the one refused
// (the server answers a wrong token after a pause, so its answer can come after the right one).
function tokenRefused(sent) {
  if (sent === token) forgetToken(true);
}

// --- events ---

function closeSocket() {
  clearTimeout(retryTimer);
  if (socket) {
    const old = socket;
    socket = null;
    old.close();
  }
}

function openEvents() {
  closeSocket();
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const ws = new WebSocket(`${scheme}//${location.host}/api/v1/events`);
  let refused = false;
  socket = ws;
  ws.onopen = () => {
    if (firstState) performance.mark('tarvik-events-open');
    ws.send(JSON.stringify({ token }));
  };
  ws.onmessage = (message) => {
    if (socket !== ws) return;
    let event;
    try {
      event = JSON.parse(message.data);
    } catch {
      return;
    }
    if (event.event === 'state') {
      state = event;
      serverLost = false;
      retries = 0;
      render();
      if (firstState) {
        firstState = false;
        performance.mark('tarvik-first-state');
      }
    } else if (event.event === 'layout') {
      layoutEvent(event);
    } else if (event.event === 'error' && event.code === 'unauthorized') {
      refused = true;
    }
  };
  ws.onclose = () => {
    if (socket !== ws) return;
    socket = null;
    if (refused) {
      forgetToken(true);
      return;
    }
    serverLost = true;
    render();
    const delay = RETRY_MS[Math.min(retries, RETRY_MS.length - 1)];
    retries += 1;
    retryTimer = setTimeout(openEvents, delay);
  };
}

// A phone that slept or lost its network comes back without waiting out the back-off.
function retryNow() {
  if (token && serverLost && !document.hidden) openEvents();
}

// --- presses ---

function outcomeText(code, detail) {
  if (code === 'refused') return fill(t('refused'), rule(detail.rule) ?? detail.message ?? detail.rule ?? '');
  if (code === 'line-held') return fill(t('line-held'), holderName(detail.held_by ?? ''));
  if (word('page', code, language) !== undefined && code !== 'other') return t(code);
  return fill(t('other'), detail.message ?? code);
}

function showOutcome() {
  if (!outcome) {
    ui.outcome.textContent = '';
    ui.outcome.dataset.kind = 'none';
    return;
  }
  const separator = language === 'zh' ? '：' : ': ';
  const text = outcome.code === 'sending' ? t('sending') : outcomeText(outcome.code, outcome.detail);
  const label = typeof outcome.label === 'function' ? outcome.label() : outcome.label;
  ui.outcome.textContent = label + separator + text;
  ui.outcome.dataset.kind = outcome.kind;
}

// `done` names what an answered press did when it was no exchange with the device (the timer's
// verbs); an answer that it had been so already says so.
async function press(label, path, body = {}, done = 'ok') {
  const count = ++pressCount;
  const show = (kind, code, detail = {}) => {
    // A later press's outcome is the one the operator waits for.
    if (count !== pressCount) return;
    outcome = { kind, label, code, detail };
    showOutcome();
  };
  show('pending', 'sending');
  const sent = token;
  let response;
  let answer = {};
  try {
    response = await fetch(`/api/v1/${path}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${sent}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      cache: 'no-store',
    });
    answer = await response.json().catch(() => ({}));
  } catch {
    show('error', 'unreachable');
    return null;
  }
  let code = answer.code ?? (response.ok ? 'ok' : `http-${response.status}`);
  if (code === 'ok' && done !== 'ok') code = answer.already ? `${done}-already` : done;
  show(response.ok ? 'ok' : 'error', code, answer);
  if (response.status === 401) tokenRefused(sent);
  return response.ok;
}

// A request of a section with the token: its status and answer, or null when the server could
// not be reached.
async function call(method, path, body) {
  const sent = token;
  try {
    const response = await fetch(`/api/v1/${path}`, {
      method,
      headers: { Authorization: `Bearer ${sent}`, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: 'no-store',
    });
    const answer = await response.json().catch(() => ({}));
    if (response.status === 401) tokenRefused(sent);
    return { status: response.status, answer };
  } catch {
    return null;
  }
}

function sendLevel(level) {
  const clamped = Math.max(0, Math.min(16, level));
  sentLevel = { level: clamped, at: performance.now() };
  render();
  press(() => `${t('brightness')} ${clamped}`, 'brightness', { level: clamped });
}

function shownLevel() {
  const reported = state?.brightness ?? null;
  if (sentLevel && performance.now() - sentLevel.at < SENT_LEVEL_HOLD_MS) return sentLevel.level;
  return reported;
}

// --- rendering ---

function setPressed(button, pressed) {
  button.setAttribute('aria-pressed', String(pressed));
}

function linkText(s) {
  if (!s) return ui.tokenForm.hidden ? t('noServer') : '–';
  if (s.link_up) return t('linkUp');
  if (s.link_lost) return t('linkLost');
  if (s.connecting) return t('connecting');
  return t('linkDown');
}

function linkKind(s) {
  if (!s) return 'none';
  if (s.link_up) return 'up';
  if (s.link_lost) return 'lost';
  if (s.connecting) return 'connecting';
  return 'down';
}

// Why a control of the display mode is greyed while the rest of the panel is offered: the
// panel's own rule, as it would refuse the press.
function effectWhy(effect, s) {
  const twoPictures = s.effect === 'PIP' || s.effect === 'POP';
  if (effect === 'PIP') return rule('exit-text-first');
  if (effect === 'POP') return s.effect === 'PIP' ? rule('mode-interlock') : rule('enter-pip-first');
  if (effect === 'Text') return twoPictures ? rule('exit-pip-first') : null;
  return null;
}

function render() {
  const live = state !== null && !serverLost;
  const s = state ?? {};
  const panel = live && s.panel_enabled === true;
  // What the lamps say holds only while the device answers: a lost link leaves them unknown.
  const known = live && s.link_up === true;

  ui.serverLost.hidden = !serverLost;
  ui.forgetToken.hidden = token === null;
  ui.link.textContent = linkText(state);
  const holder = state && s.line_held_by && s.line_held_by !== 'link' ? s.line_held_by : null;
  // A holder in a browser comes named with its address, as the window names it.
  const named = language === 'zh' ? s.line_holder_zh : s.line_holder_en;
  ui.held.textContent = holder ? fill(t('heldBy'), named ?? holderName(holder)) : '';
  ui.held.hidden = holder === null;
  ui.link.dataset.link = serverLost || !ui.tokenForm.hidden ? 'none' : linkKind(state);
  ui.port.textContent = s.port ?? '';
  ui.port.title = s.port ?? '';
  ui.model.textContent = s.model ?? '–';
  ui.firmware.textContent = s.firmware ?? '–';

  const second = TWO_PICTURES.has(s.effect) ? s.second_source : null;
  for (const button of ui.sources) {
    const name = button.dataset.source;
    let lamp = name === s.source ? 'active' : name === second ? 'second' : 'off';
    if (!known) lamp = 'unknown';
    button.disabled = !(live && s.sources_workable === true);
    setPressed(button, lamp === 'active');
    button.dataset.lamp = lamp;
    button.lastElementChild.textContent = lamp === 'second' ? t('second') : '';
  }
  const sourcesWhy = panel && s.sources_workable !== true ? rule('not-workable') : '';
  ui.whySources.textContent = sourcesWhy;
  ui.whySources.hidden = !sourcesWhy;

  const effectsWhy = [];
  for (const button of ui.effects) {
    const effect = button.dataset.effect;
    const field = OFFERED[effect];
    const offered = field === undefined || s[field] === true;
    button.disabled = !(panel && offered);
    setPressed(button, known && effect === s.effect);
    const why = panel && !offered ? effectWhy(effect, s) : null;
    if (why) effectsWhy.push(`${effect}: ${why}`);
    button.title = why ?? '';
  }
  ui.whyEffects.textContent = effectsWhy.join(' · ');
  ui.whyEffects.hidden = effectsWhy.length === 0;

  for (const button of ui.modes) {
    button.disabled = !panel;
    setPressed(button, known && Number(button.dataset.mode) === s.mosaic_mode);
  }

  const level = known ? shownLevel() : null;
  if (!sliding) ui.slider.value = String(level ?? 0);
  ui.level.textContent = level === null ? '–' : String(sliding ? ui.slider.value : level);
  ui.slider.disabled = !panel;
  ui.slider.setAttribute('aria-valuetext', level === null ? '–' : String(level));
  ui.darker.disabled = !panel || level === null || level <= 0;
  ui.brighter.disabled = !panel || level === null || level >= 16;

  const running = live && s.timer_running === true;
  for (const box of ui.kinds) {
    if (!kindsTouched || running) box.checked = s[`timer_${box.dataset.kind}`] === true;
    box.disabled = !panel;
  }
  if (running) kindsTouched = false;
  ui.start.disabled = !(panel && s.connected === true);
  ui.stop.disabled = !running;
  ui.timerState.textContent = state ? t(s.timer_running ? 'timerRunning' : 'timerStopped') : '';
  ui.timerState.dataset.running = String(s.timer_running === true);
  ui.timerNote.hidden = !(running && s.plan_current_time === null && s.plan_next_time === null);
  for (const list of ui.plans) {
    const half = list.dataset.plan;
    for (const cell of list.querySelectorAll('[data-field]')) {
      const value = s[`plan_${half}_${cell.dataset.field}`] ?? null;
      cell.textContent = value === null ? '–' : cell.dataset.field === 'status' ? t(value) : value;
    }
  }
  const status = s[`status_text_${language}`] ?? s.status_text ?? '';
  ui.statusText.textContent = status;
  ui.statusText.parentElement.hidden = !status;
  mosaic.render();
  if (live) updateConnection(state);
  fastMosaic.render();
}

// --- wiring ---

for (const button of ui.sources) {
  button.addEventListener('click', () => press(button.dataset.source, 'source', { source: button.dataset.source }));
}
for (const button of ui.effects) {
  button.addEventListener('click', () => press(button.dataset.effect, 'effect', { effect: button.dataset.effect }));
}
for (const button of ui.modes) {
  button.addEventListener('click', () => press(button.textContent, 'mosaic-mode', { mode: Number(button.dataset.mode) }));
}
// The level goes out where the slider stops, not at every step it passes on the way.
ui.slider.addEventListener('input', () => {
  sliding = true;
  ui.level.textContent = ui.slider.value;
});
ui.slider.addEventListener('change', () => {
  sliding = false;
  sendLevel(Number(ui.slider.value));
});
// A drag that ends without a change (a touch cancelled) leaves the slider to the state again.
ui.slider.addEventListener('blur', () => (sliding = false));
ui.darker.addEventListener('click', () => sendLevel((shownLevel() ?? 0) - 1));
ui.brighter.addEventListener('click', () => sendLevel((shownLevel() ?? 0) + 1));
for (const box of ui.kinds) box.addEventListener('change', () => (kindsTouched = true));
ui.start.addEventListener('click', async () => {
  const kinds = ui.kinds.filter((box) => box.checked).map((box) => box.dataset.kind);
  if (await press(() => t('start'), 'timer/start', { kinds }, 'timer-started')) kindsTouched = false;
});
ui.stop.addEventListener('click', () => press(() => t('stop'), 'timer/stop', {}, 'timer-stopped'));
ui.forgetToken.addEventListener('click', () => {
  outcome = null;
  showOutcome();
  forgetToken(false);
});
for (const [code, button] of Object.entries(ui.languages)) {
  button.addEventListener('click', () => {
    language = code;
    store(LANGUAGE_KEY, code);
    applyLanguage();
  });
}
ui.tokenForm.addEventListener('submit', (event) => {
  event.preventDefault();
  const given = ui.tokenInput.value.trim();
  if (!given) return;
  token = given;
  store(TOKEN_KEY, given);
  ui.tokenForm.hidden = true;
  ui.panel.hidden = false;
  openEvents();
  loadSections();
});
document.addEventListener('visibilitychange', retryNow);
window.addEventListener('online', retryNow);

// The sections beside the live panel, each reached from the menu.
const plansView = initPlans(call, () => language);
const connectionView = initConnection(call, () => language);
const layoutsView = initLayouts(call, () => language);
document.querySelector('.foot').before(connectionView, plansView, layoutsView);
const mosaicView = $('#mosaic-setup');
const mosaic = startMosaic({ token: () => token, language: () => language, state: () => state }, mosaicView);
joinMenu('panel', () => t('panelView'), ui.panel);
joinMenu('connection', connectionLabel, connectionView, showConnection);
joinMenu('plans', plansLabel, plansView, showPlans);
joinMenu('mosaic', mosaic.label, mosaicView, mosaic.show);
joinMenu('layouts', layoutsLabel, layoutsView, showLayouts);
const fastMosaicView = $('#fast-mosaic');
const fastMosaic = joinFastMosaic({ token: () => token, language: () => language, state: () => state, call }, fastMosaicView);
joinMenu('fast-mosaic', fastMosaic.label, fastMosaicView, fastMosaic.show);
// The menu's entries take their words from the lists the sections load.
const loadSections = () =>
  Promise.all([showPlans(), showConnection(), showLayouts(), fastMosaic.load()]).then(relabelMenu);

applyLanguage();
if (token) {
  openEvents();
  loadSections();
} else {
  askToken(false);
}
