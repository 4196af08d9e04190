// The brightness last sent, until the identity report (once a poll cycle, 2.0 s) brings a
// level: steps pressed meanwhile go on from it, not from the level the report still shows.
const KEPT_MS = 5000;

export class LevelSent {
  #level = null;
  #at = 0;

  sent(level, now = Date.now()) {
    this.#level = level;
    this.#at = now;
  }

  // A report with a new level came.
  reported() {
    this.#level = null;
  }

  // Where a step starts: the level sent while no report has come since, for at most two poll
  // cycles and a half (a level the device did not take is never reported as changed).
  base(reported, now = Date.now()) {
    if (this.#level !== null && now - this.#at < KEPT_MS) return this.#level;
    return reported;
  }
}
