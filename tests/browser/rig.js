// The browser tests' rig: tarvik-sim on a pseudo-terminal, the real program connected to it with
// remote control on (offscreen, on loopback, on free ports), and Debian's chromium driven by
// playwright-core. Every process started here is ended by stop(), and every wait is bounded.
import { spawn } from 'node:child_process';
import dgram from 'node:dgram';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';

const root = path.resolve(import.meta.dirname, '..', '..');
const controlPath = process.env.TARVIK_CONTROL || path.join(root, 'build/programs/tarvik-control');
const simPath = process.env.TARVIK_SIM || path.join(root, 'build/tools/tarvik-sim/tarvik-sim');
// The service's test build, its pauses and time-outs eight times faster: for a test of what a
// long job shows rather than of the wire's pacing.
const fastServicePath =
  process.env.TARVIK_FAST_SERVICE || path.join(root, 'build/tests/e2e/tarvik-control-headless-fast');

// Without these, chromium reaches out to the network at start-up; this machine's network is
// closed and the tests keep to loopback.
const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const started = new Set();
// A test that fails half-way still leaves no process behind.
process.on('exit', () => {
  for (const child of started) child.kill('SIGKILL');
});

function findOnPath(name) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error(`${name} is not on PATH`);
}

export function chromiumPath() {
  return process.env.CHROMIUM || findOnPath('chromium');
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: CHROMIUM_ARGS });
}

async function freeTcpPort() {
  const server = net.createServer();
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// OSC listens on UDP: a port free for TCP says nothing about UDP.
async function freeUdpPort() {
  const socket = dgram.createSocket('udp4');
  await new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', resolve);
  });
  const { port } = socket.address();
  await new Promise((resolve) => socket.close(resolve));
  return port;
}

// Polls `check` until it returns something truthy; fails with `what` after `ms`.
export async function until(what, check, ms) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`not within ${ms} ms: ${what} (last: ${last})`);
    await sleep(50);
  }
}

class Program {
  constructor(file, args, env = {}) {
    this.output = '';
    this.child = spawn(file, args, {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    started.add(this.child);
    this.exited = new Promise((resolve) => {
      this.child.once('exit', (code, signal) => {
        started.delete(this.child);
        resolve({ code, signal });
      });
    });
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (text) => (this.output += text));
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (text) => (this.errors = (this.errors || '') + text));
  }

  running() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  // Ends it: politely first, for good after `ms`.
  async stop(ms = 5000) {
    if (!this.running()) return;
    this.child.kill('SIGTERM');
    const ended = await Promise.race([this.exited, sleep(ms).then(() => null)]);
    if (ended === null) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
  }
}

export class Rig {
  // `fast`: the fast service instead of the window program.
  static async start({ fast = false } = {}) {
    const rig = new Rig();
    rig.fast = fast;
    try {
      await rig.boot();
    } catch (error) {
      await rig.stop();
      throw error;
    }
    return rig;
  }

  async boot() {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvik-browser-'));
    this.tty = path.join(this.folder, 'tty');
    this.port = await freeTcpPort();
    const oscPort = await freeUdpPort();
    const settings = path.join(this.folder, 'Planinfo.ini');
    fs.writeFileSync(
      settings,
      `[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n[REMOTE]\nHttpPort=${this.port}\nOscPort=${oscPort}\n`,
    );
    this.settings = settings;
    await this.startSimulator();
    await this.startProgram();
  }

  async startProgram() {
    this.program = this.fast
      ? new Program(fastServicePath, ['--headless', '--settings', this.settings, this.tty])
      : new Program(controlPath, ['--settings', this.settings, '--remote', this.tty], {
          QT_QPA_PLATFORM: 'offscreen',
        });
    const tokenFile = path.join(this.folder, 'remote-token');
    this.token = await until(
      'the program writes its remote-token',
      () => fs.existsSync(tokenFile) && fs.readFileSync(tokenFile, 'utf8').trim(),
      15000,
    );
    this.base = `http://127.0.0.1:${this.port}`;
    await until(
      'the program is connected to the simulator',
      async () => {
        const state = await this.state();
        return state.link_up && state.model !== null;
      },
      20000,
    );
  }

  // The simulator, on the same --link path each time: stopped and started again it is an
  // adapter unplugged and plugged back.
  async startSimulator() {
    this.simulator = new Program(simPath, ['--link', this.tty]);
    await until('the simulator prints its pseudo-terminal', () => this.simulator.output.includes('\n'), 10000);
  }

  // The program ended; `whileDown` runs before it is started again. The simulator is started
  // anew beside it: its pseudo-terminal stays exclusive to the program that first opened it.
  async restartProgram(whileDown) {
    await this.program.stop();
    await whileDown();
    await this.simulator.stop();
    await this.startSimulator();
    await this.startProgram();
  }

  // Another simulator on a pseudo-terminal of its own, linked at `name` in the rig's folder, with
  // the simulator's options `args`; stop() ends it. The path of its link.
  async startAnotherSimulator(name, args = []) {
    const link = path.join(this.folder, name);
    const simulator = new Program(simPath, ['--link', link, ...args]);
    this.others = [...(this.others ?? []), simulator];
    await until('the other simulator prints its pseudo-terminal', () => simulator.output.includes('\n'), 10000);
    return link;
  }

  async stopSimulator() {
    await this.simulator.stop();
  }

  get trace() {
    return this.program.output;
  }

  // The trace's lines that match `pattern`, after the first `from` characters.
  framesSince(from, pattern) {
    return this.trace
      .slice(from)
      .split('\n')
      .filter((line) => pattern.test(line));
  }

  // Any method: PUT and DELETE among them.
  async apiCall(method, name, body) {
    const response = await fetch(`${this.base}/api/v1/${name}`, {
      method,
      headers: { Authorization: `Bearer ${this.token}`, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(35000),
    });
    return { status: response.status, body: await response.json() };
  }

  async api(name, body) {
    return this.apiCall(body === undefined ? 'GET' : 'POST', name, body);
  }

  async state() {
    return (await this.api('state')).body;
  }

  pageUrl(token = this.token) {
    return `${this.base}/#token=${token}`;
  }

  async stop() {
    await this.program?.stop();
    await this.simulator?.stop();
    for (const other of this.others ?? []) await other.stop();
    if (this.folder) fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

// Waits in the page until `predicate(arg)` holds there.
export async function inPage(page, what, predicate, arg, ms) {
  try {
    await page.waitForFunction(predicate, arg, { timeout: ms, polling: 50 });
  } catch (error) {
    throw new Error(`not within ${ms} ms in the page: ${what}\n${error.message.split('\n')[0]}`);
  }
}
