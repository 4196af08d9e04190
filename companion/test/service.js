// tarvik-sim on a pseudo-terminal and the service without a window on it, remote control on
// loopback on free ports. Every process started here is ended by stop(), every wait bounded.
import { spawn } from 'node:child_process';
import dgram from 'node:dgram';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from './companion_side.js';

const root = path.resolve(import.meta.dirname, '..', '..');
const controlPath = process.env.TARVIK_CONTROL || path.join(root, 'build/programs/tarvik-control');
const simPath = process.env.TARVIK_SIM || path.join(root, 'build/tools/tarvik-sim/tarvik-sim');
// The tests' own build of the service on a clock 8 times faster, for the cases that do not
// check the wire's pacing.
const fastControlPath =
  process.env.TARVIK_CONTROL_FAST || path.join(root, 'build/tests/e2e/tarvik-control-headless-fast');

const started = new Set();
process.on('exit', () => {
  for (const child of started) child.kill('SIGKILL');
});

async function freePort(open) {
  const { socket, port } = await open();
  await new Promise((resolve) => socket.close(resolve));
  return port;
}
const freeTcpPort = () =>
  freePort(
    () =>
      new Promise((resolve, reject) => {
        const socket = net.createServer().once('error', reject);
        socket.listen(0, '127.0.0.1', () => resolve({ socket, port: socket.address().port }));
      }),
  );
// OSC listens on UDP: a port free for TCP says nothing about UDP.
const freeUdpPort = () =>
  freePort(
    () =>
      new Promise((resolve, reject) => {
        const socket = dgram.createSocket('udp4').once('error', reject);
        socket.bind(0, '127.0.0.1', () => resolve({ socket, port: socket.address().port }));
      }),
  );

class Process {
  constructor(file, args) {
    this.output = '';
    this.errors = '';
    this.child = spawn(file, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    started.add(this.child);
    this.exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.exited.then(() => started.delete(this.child));
    this.child.stdout.setEncoding('utf8').on('data', (text) => (this.output += text));
    this.child.stderr.setEncoding('utf8').on('data', (text) => (this.errors += text));
  }

  running() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  async stop(ms = 5000) {
    if (!this.running()) return;
    this.child.kill('SIGTERM');
    // The wait keeps no test process alive once the child has exited.
    if ((await Promise.race([this.exited.then(() => true), sleep(ms, false, { ref: false })])) !== true) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
  }
}

export class Service {
  // `layouts`: wall layout files kept beside the settings file, by name; `fast`: the service on
  // the fast clock; `simulator`: tarvik-sim's further options.
  static async start({ layouts = {}, fast = false, simulator = [] } = {}) {
    const service = new Service();
    service.controlPath = fast ? fastControlPath : controlPath;
    service.simulatorOptions = simulator;
    try {
      service.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvik-companion-'));
      service.tty = path.join(service.folder, 'tty');
      service.port = await freeTcpPort();
      service.settings = path.join(service.folder, 'Planinfo.ini');
      fs.mkdirSync(path.join(service.folder, 'layouts'));
      for (const [name, text] of Object.entries(layouts)) {
        fs.writeFileSync(path.join(service.folder, 'layouts', `${name}.ini`), text);
      }
      fs.writeFileSync(
        service.settings,
        `[CONNECT]\nDeviceID=1\nStartTimerFlag=0\n[REMOTE]\nHttpPort=${service.port}\nOscPort=${await freeUdpPort()}\n`,
      );
      await service.startSimulator();
      await service.startProgram();
    } catch (error) {
      await service.stop();
      throw error;
    }
    return service;
  }

  async startSimulator() {
    this.simulator = new Process(simPath, ['--link', this.tty, ...this.simulatorOptions]);
    await until('the simulator prints its pseudo-terminal', () => this.simulator.output.includes('\n'), 10000);
  }

  async startProgram() {
    this.programStarted = performance.now();
    this.program = new Process(this.controlPath, ['--headless', '--settings', this.settings, this.tty]);
    await until(
      () => `the service connected (${this.program.errors})`,
      () => this.program.errors.includes('connected on'),
      20000,
    );
    this.token = fs.readFileSync(path.join(this.folder, 'remote-token'), 'utf8').trim();
  }

  // The service ended and started again; the simulator with it, as its pseudo-terminal stays
  // exclusive to the program that first opened it.
  async restart(whileDown) {
    await this.program.stop();
    await whileDown();
    await this.simulator.stop();
    await this.startSimulator();
    await this.startProgram();
  }

  // The simulator stops answering, or answers again (kill -USR1 toggles its silence).
  toggleSilence() {
    this.simulator.child.kill('SIGUSR1');
  }

  get trace() {
    return this.program.output;
  }

  config() {
    return [{ host: '127.0.0.1', port: this.port }, { token: this.token }];
  }

  // Another client of the same program.
  async api(name, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}/api/v1/${name}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { Authorization: `Bearer ${this.token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(35000),
    });
    return { status: response.status, body: await response.json() };
  }

  // The program's own events as another client gets them, each with the time it came.
  async observe() {
    const socket = new WebSocket(`ws://127.0.0.1:${this.port}/api/v1/events`);
    const events = [];
    socket.onmessage = (message) => events.push({ ...JSON.parse(message.data), at: performance.now() });
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = reject;
    });
    socket.send(JSON.stringify({ token: this.token }));
    await until('the first state event', () => events.length > 0, 5000);
    return { events, close: () => socket.close() };
  }

  async stop() {
    await this.program?.stop();
    await this.simulator?.stop();
    if (this.folder) fs.rmSync(this.folder, { recursive: true, force: true });
  }
}
