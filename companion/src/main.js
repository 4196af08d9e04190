import { InstanceBase } from '@companion-module/base';
import { actionDefinitions } from './actions.js';
import { checkConfig, configFields } from './config.js';
import { Connection } from './connection.js';
import { FEEDBACK_IDS, feedbackDefinitions } from './feedbacks.js';
import { LevelSent } from './level_sent.js';
import { presetDefinitions } from './presets.js';
import { statusOf } from './status.js';
import { VARIABLE_FIELDS, variableDefinitions, variableValues } from './variables.js';

export default class TarvikControlInstance extends InstanceBase {
  #connection = null;
  #link = 'connecting';
  #detail = null;
  #state = null;
  #shown = null;
  #layouts = [];
  levelSent = new LevelSent();

  async init(config, _isFirstInit, secrets) {
    this.setVariableDefinitions(variableDefinitions());
    this.setFeedbackDefinitions(feedbackDefinitions(() => this.#live()));
    const { structure, presets } = presetDefinitions(this.label);
    this.setPresetDefinitions(structure, presets);
    this.#defineActions();
    this.#start(config, secrets);
  }

  async configUpdated(config, secrets) {
    this.#start(config, secrets);
  }

  async destroy() {
    this.#connection?.stop();
    this.#connection = null;
  }

  getConfigFields() {
    return configFields();
  }

  state() {
    return this.#state;
  }

  layouts() {
    return this.#layouts;
  }

  async command(path, body) {
    if (!this.#connection) throw new Error('bad-config: the connection is not set up');
    return this.#connection.command(path, body);
  }

  #start(config, secrets) {
    this.#connection?.stop();
    this.#connection = null;
    this.#state = null;
    const settings = checkConfig(config, secrets);
    if (settings.error) {
      this.#onLink('bad_config', settings.error);
      return;
    }
    this.#connection = new Connection(settings, {
      onLink: (kind, detail) => this.#onLink(kind, detail),
      onEvent: (event) => this.#onEvent(event),
    });
    this.#connection.start();
  }

  // The state while the socket is up and the processor answers; buttons go dark otherwise.
  #live() {
    return this.#link === 'up' && this.#state?.link_up ? this.#state : null;
  }

  #onLink(kind, detail) {
    this.#link = kind;
    this.#detail = detail ?? null;
    if (kind === 'up') this.#refreshLayouts();
    else this.checkFeedbacks(...FEEDBACK_IDS);
    if (kind !== 'up') this.#showStatus();
  }

  #onEvent(event) {
    if (event.event === 'state') {
      const { event: _event, changed, ...state } = event;
      const first = this.#state === null;
      this.#state = state;
      const fields = first || !Array.isArray(changed) ? VARIABLE_FIELDS : changed;
      if (fields.includes('brightness')) this.levelSent.reported();
      this.setVariableValues(variableValues(state, fields));
      this.checkFeedbacks(...FEEDBACK_IDS);
      this.#showStatus();
    } else if (event.event === 'layout' && event.job === 'save' && event.state === 'done') {
      this.#refreshLayouts();
    }
  }

  #showStatus() {
    const [status, message] = statusOf(this.#link, this.#detail, this.#state);
    if (status === this.#shown?.[0] && message === this.#shown?.[1]) return;
    this.#shown = [status, message];
    this.updateStatus(status, message);
  }

  async #refreshLayouts() {
    const connection = this.#connection;
    if (!connection) return;
    try {
      const { status, body } = await connection.request('GET', 'layouts');
      if (status !== 200 || !Array.isArray(body.layouts)) return;
      this.#layouts = body.layouts.map((layout) => layout.name);
      this.#defineActions();
    } catch (error) {
      this.log('warn', `layouts not read: ${error.message}`);
    }
  }

  #defineActions() {
    this.setActionDefinitions(actionDefinitions(this));
  }
}

// No configuration of an earlier version to carry over yet.
export const UpgradeScripts = [];
