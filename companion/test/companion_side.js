// Companion's side of a connection, as small as the module needs: the context the module is
// constructed with, recording each status, every variable value and the values of the
// feedbacks placed on buttons (evaluated again on each check, as Companion does).
import { setTimeout as sleep } from 'node:timers/promises';
import { pathToFileURL } from 'node:url';

// The module's sources, or the entry of its built package (TARVIK_COMPANION_ENTRY).
const entry = process.env.TARVIK_COMPANION_ENTRY
  ? pathToFileURL(process.env.TARVIK_COMPANION_ENTRY).href
  : '../src/main.js';
const { default: TarvikControlInstance, UpgradeScripts } = await import(entry);

// The module's log stays out of the test's output unless asked for.
globalThis.COMPANION_LOGGER = (_source, level, message) => {
  if (process.env.COMPANION_LOG) console.log(`[${level}] ${message}`);
};

export class CompanionSide {
  statuses = [];
  variables = {};
  actions = {};
  feedbackDefinitions = {};
  #placed = new Map();

  constructor() {
    this.instance = new TarvikControlInstance(this.#context());
  }

  #context() {
    const side = this;
    return {
      _isInstanceContext: true,
      id: 'test-connection',
      label: 'tarvik',
      upgradeScripts: UpgradeScripts,
      sharedUdpSocketHandlers: new Map(),
      saveConfig() {},
      updateStatus(status, message) {
        side.statuses.push({ status, message, at: performance.now() });
      },
      setActionDefinitions(actions) {
        side.actions = actions;
      },
      setFeedbackDefinitions(feedbacks) {
        side.feedbackDefinitions = feedbacks;
      },
      setVariableDefinitions(definitions) {
        side.variableDefinitions = definitions;
      },
      setVariableValues(values) {
        const at = performance.now();
        for (const [id, value] of Object.entries(values)) side.variables[id] = { value, at };
      },
      getVariableValue: (id) => side.variables[id]?.value,
      setPresetDefinitions(structure, presets) {
        side.presets = { structure, presets };
      },
      checkFeedbacks: (types) => side.#check((placed) => types.includes(placed.feedbackId)),
      checkAllFeedbacks: () => side.#check(() => true),
      checkFeedbacksById: (ids) => side.#check((placed) => ids.includes(placed.id)),
      setCompositeElementDefinitions() {},
      subscribeActions() {},
      unsubscribeActions() {},
      unsubscribeFeedbacks() {},
      oscSend() {},
      recordAction() {},
    };
  }

  async init(config, secrets) {
    await this.instance.init(config, true, secrets);
  }

  async destroy() {
    await this.instance.destroy();
  }

  get status() {
    return this.statuses.at(-1)?.status;
  }

  value(id) {
    return this.variables[id]?.value;
  }

  // A feedback placed on a button; `name` reads its value later.
  place(name, feedbackId, options = {}) {
    const placed = { id: name, controlId: `bank:${name}`, feedbackId, options, type: 'boolean', previousOptions: null };
    this.#placed.set(name, placed);
    this.#evaluate(placed);
  }

  lit(name) {
    return this.#placed.get(name).value;
  }

  litSince(name) {
    return this.#placed.get(name).changedAt;
  }

  #check(which) {
    for (const placed of this.#placed.values()) if (which(placed)) this.#evaluate(placed);
  }

  #evaluate(placed) {
    const definition = this.feedbackDefinitions[placed.feedbackId];
    const value = definition.callback(placed, { signal: AbortSignal.timeout(1000) });
    if (value !== placed.value) placed.changedAt = performance.now();
    placed.value = value;
  }

  // A button press: the action's callback, its failure as Companion logs it.
  async press(actionId, options = {}) {
    const action = { id: 'a', controlId: 'bank:press', actionId, options, surfaceId: undefined };
    await this.actions[actionId].callback(action, { signal: AbortSignal.timeout(40000) });
  }

  // The status, after `from` statuses, that `want` is reached within `ms`.
  async statusReached(want, ms, from = 0) {
    return until(
      () => `status ${want} (seen: ${this.statuses.map((s) => s.status).join(', ')})`,
      () => this.statuses.slice(from).find((s) => s.status === want),
      ms,
    );
  }
}

// Polls `check` until it returns something truthy; fails with `what` after `ms`.
export async function until(what, check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) throw new Error(`not within ${ms} ms: ${typeof what === 'function' ? what() : what}`);
    await sleep(20);
  }
}
