import { InstanceBase } from '@companion-module/base';
import { actionDefinitions } from './actions.js';
import { offered } from './choices.js';
import { checkConfig, configFields } from './config.js';
import { Connection } from './connection.js';
import { FEEDBACK_IDS, feedbackDefinitions } from './feedbacks.js';
import { LevelSent } from './level_sent.js';
import { presetDefinitions } from './presets.js';
import { statusOf } from './status.js';
import { VARIABLE_FIELDS, commandValues, variableDefinitions, variableValues } from './variables.js';

export default class TarvikControlInstance extends InstanceBase {
  #connection = null;
  #link = 'connecting';
  #detail = null;
  #state = null;
  #shown = null;
  #layouts = [];
  #capabilities = null;
  levelSent = new LevelSent();

  async init(config, _isFirstInit, secrets) {
    this.setVariableDefinitions(variableDefinitions());
    this.setVariableValues({ last_command: '', last_command_from: '' });
    this.#defineFeedbacks();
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

  offered() {
    return offered(this.#capabilities);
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
    if (kind === 'up') {
      this.#refreshLayouts();
      this.#refreshCapabilities();
    }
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
      // Another processor, or the first report of one: what it offers may differ.
      if (!first && fields.includes('model')) this.#refreshCapabilities();
      this.setVariableValues(variableValues(state, fields));
      this.checkFeedbacks(...FEEDBACK_IDS);
      this.#showStatus();
    } else if (event.event === 'command') {
      this.setVariableValues(commandValues(event, this.#connection?.ownsId(event.id) ?? false));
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

  // What the connected processor offers: the actions' and feedbacks' choices follow it.
  async #refreshCapabilities() {
    const connection = this.#connection;
    if (!connection) return;
    try {
      const { status, body } = await connection.request('GET', 'capabilities');
      if (status !== 200 || connection !== this.#connection) return;
      this.#capabilities = body;
      this.#defineActions();
      this.#defineFeedbacks();
    } catch (error) {
      this.log('warn', `capabilities not read: ${error.message}`);
    }
  }

  #defineActions() {
    this.setActionDefinitions(actionDefinitions(this));
  }

  #defineFeedbacks() {
    this.setFeedbackDefinitions(feedbackDefinitions(() => this.#live(), this.offered()));
    const { structure, presets } = presetDefinitions(this.label, this.offered());
    this.setPresetDefinitions(structure, presets);
  }
}

// No configuration of an earlier version to carry over yet.
export const UpgradeScripts = [];
