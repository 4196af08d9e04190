// The main window's Com_Connect, Device_ID and Auto groups in the browser: the system's serial
// ports as the window describes them, the port to connect on (chosen from the list or typed, as
// the window's list takes it), Connect and Disconnect, the device id the frames go to, Set ID,
// and AutoConnect and StartTimer as the CONNECT section keeps them. The window's words come with
// the port list, in both languages.
let request = null;
let language = () => 'en';
let words = null;
let ports = [];
let state = {}; // the last state the page has
let flags = null; // {auto_connect, start_timer}
let portTouched = false; // the operator's port stands until Connect takes it
let busy = false;

const MOST_DEVICE_ID = 255;

const section = document.createElement('section');
section.id = 'connection-view';
section.className = 'card connection';
section.setAttribute('aria-labelledby', 'h-connection');
section.innerHTML = `
  <h2 id="h-connection"></h2>
  <ul class="port-rows"></ul>
  <label class="port-label" for="port-name"></label>
  <input id="port-name" class="port-name" autocomplete="off" autocapitalize="off" spellcheck="false">
  <div class="connect-buttons">
    <button type="button" data-verb="connect"></button>
    <button type="button" data-verb="disconnect"></button>
  </div>
  <h3 id="h-device-id"></h3>
  <div class="device-id-row">
    <select id="device-id" aria-labelledby="h-device-id"></select>
    <button type="button" data-verb="set-id"></button>
  </div>
  <div class="connect-flags">
    <label><input type="checkbox" data-flag="auto_connect"><span></span></label>
    <label><input type="checkbox" data-flag="start_timer"><span></span></label>
  </div>
  <p class="connect-message" role="status" aria-live="polite"></p>`;

const $ = (selector) => section.querySelector(selector);
const portName = $('#port-name');
const deviceId = $('#device-id');
deviceId.append(
  ...Array.from({ length: MOST_DEVICE_ID }, (_, index) => {
    const option = document.createElement('option');
    option.value = option.textContent = String(index + 1);
    return option;
  }),
);

function word(key) {
  return words?.[key]?.[language()] ?? '';
}

function inUse(port) {
  return state.connected === true && (port.path === state.port || (port.com !== '' && port.com === state.port));
}

function render() {
  $('#h-connection').textContent = word('group');
  $('.port-label').textContent = word('port');
  $('#h-device-id').textContent = word('device_id');
  for (const button of section.querySelectorAll('[data-verb]')) {
    button.textContent = word(button.dataset.verb.replace('-', '_'));
  }
  for (const box of section.querySelectorAll('[data-flag]')) {
    box.nextElementSibling.textContent = word(box.dataset.flag);
    // A tick stands while its answer is awaited; then the boxes show what the file keeps.
    if (!busy) box.checked = flags?.[box.dataset.flag] === true;
  }
  // As the window greys them: Connect while a link is kept or one is being made, Disconnect
  // while none is; StartTimer while AutoConnect is not ticked.
  const held = state.line_held_by && state.line_held_by !== 'link';
  $('[data-verb="connect"]').disabled = busy || state.connected === true || state.connecting === true;
  $('[data-verb="disconnect"]').disabled = busy || state.connected !== true;
  $('[data-verb="set-id"]').disabled = busy;
  deviceId.disabled = busy || held || state.connecting === true;
  $('[data-flag="auto_connect"]').disabled = flags === null;
  $('[data-flag="start_timer"]').disabled = flags?.auto_connect !== true;
  if (!portTouched && state.port) portName.value = state.port;
  // While Set ID waits for the device's answer the link's id is 0: the list keeps the choice.
  if (state.device_id >= 1 && document.activeElement !== deviceId) deviceId.value = String(state.device_id);
  $('.port-rows').replaceChildren(
    ...ports.map((port) => {
      const item = document.createElement('li');
      item.dataset.path = port.path;
      item.dataset.inUse = String(inUse(port));
      const choose = document.createElement('button');
      choose.type = 'button';
      choose.setAttribute('aria-pressed', String(portName.value === port.path));
      const name = document.createElement('b');
      name.textContent = port.com ? `${port.path} · ${port.com}` : port.path;
      const about = document.createElement('span');
      about.textContent = port.description[language()];
      choose.append(name, about);
      choose.addEventListener('click', () => {
        portName.value = port.path;
        portTouched = true;
        render();
      });
      item.append(choose);
      return item;
    }),
  );
}

async function load() {
  const [list, now, kept] = await Promise.all([
    request('GET', 'ports'),
    request('GET', 'state'),
    request('GET', 'connect-flags'),
  ]);
  if (list?.status === 200) {
    ports = list.answer.ports;
    words = list.answer.texts;
  }
  if (now?.status === 200) state = now.answer;
  if (kept?.status === 200) flags = kept.answer;
  render();
}

function say(result) {
  const message = $('.connect-message');
  message.dataset.kind = result?.status === 200 ? 'ok' : 'error';
  if (!result) {
    message.textContent = '–';
  } else if (result.answer.rule === 'port-closed') {
    message.textContent = word('port_closed').trim();
  } else {
    message.textContent = result.answer.message ?? result.answer.code ?? '';
  }
}

async function send(method, path, body) {
  busy = true;
  render();
  $('.connect-message').textContent = '…';
  const result = await request(method, path, body);
  busy = false;
  say(result);
  await load();
  return result;
}

$('[data-verb="connect"]').addEventListener('click', async () => {
  const port = portName.value.trim();
  await send('POST', 'connect', port ? { port } : {});
  portTouched = false;
  render();
});
$('[data-verb="disconnect"]').addEventListener('click', () => send('POST', 'disconnect', {}));
$('[data-verb="set-id"]').addEventListener('click', () => {
  if (confirm(word('set_id_question').trim())) send('POST', 'set-id', {});
});
deviceId.addEventListener('change', () => send('POST', 'device-id', { device_id: Number(deviceId.value) }));
portName.addEventListener('input', () => {
  portTouched = true;
  render();
});
for (const box of section.querySelectorAll('[data-flag]')) {
  box.addEventListener('change', () => send('PUT', 'connect-flags', { [box.dataset.flag]: box.checked }));
}

// `call(method, path, body)` sends a request with the token; `languageNow()` is the page's.
export function initConnection(call, languageNow) {
  request = call;
  language = languageNow;
  return section;
}

export function showConnection() {
  return load();
}

export function relabelConnection() {
  render();
}

// Each state the events bring: which port and id are in use, the link.
export function updateConnection(now) {
  if (!now) return;
  state = now;
  render();
}

// The window's group caption, once the port list has brought it.
export function connectionLabel() {
  return word('group') || '…';
}
