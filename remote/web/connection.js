// The main window's Com_Connect group in the browser: the system's serial ports as the window
// describes them, the one in use marked, Connect and Disconnect. The window's words come with
// the port list, in both languages.
let request = null;
let language = () => 'en';
let words = null;
let ports = [];
let inUse = null; // the state's port
let linkUp = false;

const section = document.createElement('section');
section.id = 'connection-view';
section.className = 'card connection';
section.setAttribute('aria-labelledby', 'h-connection');
section.innerHTML = `
  <h2 id="h-connection"></h2>
  <p class="port-label"></p>
  <ul class="port-rows"></ul>
  <div class="connect-buttons">
    <button type="button" data-verb="connect"></button>
    <button type="button" data-verb="disconnect"></button>
  </div>
  <p class="connect-message" role="status" aria-live="polite"></p>`;

const $ = (selector) => section.querySelector(selector);

function word(key) {
  return words?.[key]?.[language()] ?? '';
}

function render() {
  $('#h-connection').textContent = word('group');
  $('.port-label').textContent = word('port');
  for (const button of section.querySelectorAll('[data-verb]')) button.textContent = word(button.dataset.verb);
  $('[data-verb="connect"]').disabled = linkUp;
  $('[data-verb="disconnect"]').disabled = !linkUp;
  $('.port-rows').replaceChildren(
    ...ports.map((port) => {
      const item = document.createElement('li');
      item.dataset.path = port.path;
      item.dataset.inUse = String(port.path === inUse || (port.com !== '' && port.com === inUse));
      const name = document.createElement('b');
      name.textContent = port.com ? `${port.path} · ${port.com}` : port.path;
      const about = document.createElement('span');
      about.textContent = port.description[language()];
      item.append(name, about);
      return item;
    }),
  );
}

async function load() {
  const [list, state] = await Promise.all([request('GET', 'ports'), request('GET', 'state')]);
  if (list?.status === 200) {
    ports = list.answer.ports;
    words = list.answer.texts;
  }
  if (state?.status === 200) {
    inUse = state.answer.port;
    linkUp = state.answer.link_up === true;
  }
  render();
}

for (const button of section.querySelectorAll('[data-verb]')) {
  button.addEventListener('click', async () => {
    const message = $('.connect-message');
    message.textContent = '…';
    const result = await request('POST', button.dataset.verb, {});
    message.textContent = result ? (result.answer.message ?? result.answer.code ?? '') : '–';
    message.dataset.kind = result?.status === 200 ? 'ok' : 'error';
    await load();
  });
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

// The window's group caption, once the port list has brought it.
export function connectionLabel() {
  return word('group') || '…';
}
