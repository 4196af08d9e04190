// The program's remote API: commands over HTTP and its state from the events socket, kept open
// by reconnecting with a back-off after the program restarts or the network drops.
import { randomBytes } from 'node:crypto';

const FIRST_DELAY_MS = 1000;
const LONGEST_DELAY_MS = 15000;
// The program closes a socket that shows no token within 5 s; one that shows nothing for as
// long is as good as down.
const FIRST_STATE_WAIT_MS = 5000;
// The program answers a command within 30 s (its own limit), a state request at once.
const COMMAND_WAIT_MS = 35000;
const STATE_WAIT_MS = 5000;

// `handlers`: onLink(kind, detail) with kind `connecting`, `up`, `unauthorized` or `down`;
// onEvent(message) for every event of the socket, the first being the whole state.
export class Connection {
  #base;
  #events;
  #token;
  #handlers;
  #socket = null;
  #retry = null;
  #delay = FIRST_DELAY_MS;
  #stopped = false;
  #waiting = [];
  #sending = false;
  // Each command goes with an id of this connection's own, which its answer and its command
  // event carry back: the events tell this connection's commands from other clients'.
  #idPrefix = `companion-${randomBytes(4).toString('hex')}-`;
  #sent = 0;

  constructor({ host, port, token }, handlers) {
    const address = host.includes(':') ? `[${host}]` : host;
    this.#base = `http://${address}:${port}/api/v1`;
    this.#events = `ws://${address}:${port}/api/v1/events`;
    this.#token = token;
    this.#handlers = handlers;
  }

  start() {
    this.#handlers.onLink('connecting');
    this.#attempt();
  }

  stop() {
    this.#stopped = true;
    clearTimeout(this.#retry);
    for (const { reject } of this.#waiting.splice(0)) reject(new Error('not-sent: the connection was closed'));
    const socket = this.#socket;
    this.#socket = null;
    socket?.close();
  }

  // A request's answer as the program gives it: `{ status, body }`; throws when it gets none.
  async request(method, path, body, waitMs = COMMAND_WAIT_MS) {
    const response = await fetch(`${this.#base}/${path}`, {
      method,
      headers: { Authorization: `Bearer ${this.#token}`, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(waitMs),
    });
    const text = await response.text();
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch {
      parsed = { status: 'error', code: `http-${response.status}`, message: text.slice(0, 200) };
    }
    return { status: response.status, body: parsed };
  }

  // Whether a command event's id is one this connection gave.
  ownsId(id) {
    return typeof id === 'string' && id.startsWith(this.#idPrefix);
  }

  // A command: its answer, or an error with the program's code and message. Commands go one
  // at a time, each after the one before it is answered: requests sent side by side may reach
  // the program in another order (an encoder's last level not the one that stays). A command
  // waiting here gives its place to a later one of the same verb, as the program's own queue
  // does.
  command(path, body = {}) {
    return new Promise((resolve, reject) => {
      const last = this.#waiting.at(-1);
      if (last?.path === path) {
        this.#waiting.pop();
        last.reject(new Error("superseded: a later command took this one's place before it was sent"));
      }
      this.#waiting.push({ path, body, resolve, reject });
      this.#sendWaiting();
    });
  }

  async #sendWaiting() {
    if (this.#sending) return;
    this.#sending = true;
    while (this.#waiting.length > 0) {
      const { path, body, resolve, reject } = this.#waiting.shift();
      try {
        const { body: answer } = await this.request('POST', path, { ...body, id: `${this.#idPrefix}${++this.#sent}` });
        if (answer.status === 'ok') resolve(answer);
        else reject(new Error(`${answer.code}: ${answer.message ?? ''}`.trim()));
      } catch (error) {
        reject(error);
      }
    }
    this.#sending = false;
  }

  // The state request tells a wrong token apart (401), which the events socket cannot: it
  // closes on one as on anything else.
  async #attempt() {
    if (this.#stopped) return;
    let answer;
    try {
      answer = await this.request('GET', 'state', undefined, STATE_WAIT_MS);
    } catch (error) {
      this.#down('down', `no answer from ${this.#base}: ${error.cause?.code ?? error.message}`);
      return;
    }
    if (answer.status === 401) return this.#down('unauthorized', answer.body.message);
    if (answer.status !== 200) return this.#down('down', `${answer.status} ${answer.body.code}`);
    if (this.#stopped) return;
    this.#open(answer.body);
  }

  #open(state) {
    const socket = new WebSocket(this.#events);
    this.#socket = socket;
    let up = false;
    const noState = setTimeout(() => socket.close(), FIRST_STATE_WAIT_MS);
    socket.onopen = () => socket.send(JSON.stringify({ token: this.#token }));
    socket.onmessage = (message) => {
      if (this.#socket !== socket) return;
      let event;
      try {
        event = JSON.parse(message.data);
      } catch {
        return;
      }
      if (!up) {
        up = true;
        clearTimeout(noState);
        this.#delay = FIRST_DELAY_MS;
        this.#handlers.onLink('up');
        // The state request's answer first: the socket's own whole state follows it.
        this.#handlers.onEvent({ event: 'state', ...state, changed: Object.keys(state) });
      }
      this.#handlers.onEvent(event);
    };
    socket.onclose = () => {
      clearTimeout(noState);
      if (this.#socket !== socket) return;
      this.#socket = null;
      this.#down('down', up ? 'the events socket closed' : 'the events socket closed before its state');
    };
    // An error always ends in close, which says it.
    socket.onerror = () => {};
  }

  #down(kind, detail) {
    if (this.#stopped) return;
    this.#handlers.onLink(kind, detail);
    const delay = this.#delay;
    this.#delay = Math.min(this.#delay * 2, LONGEST_DELAY_MS);
    this.#retry = setTimeout(() => this.#attempt(), delay);
  }
}
