// The connection's back-off after the program stops answering: 1 s, doubling to 15 s. Timers
// are mocked; the refused connects are real, on loopback, to a port nobody listens on.
import assert from 'node:assert/strict';
import net from 'node:net';
import { mock, test } from 'node:test';
import { setImmediate as turn } from 'node:timers/promises';
import { Connection } from '../src/connection.js';

async function closedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test('tries again after 1, 2, 4, 8, 15, 15 s while the program does not answer', async (t) => {
  const real = setTimeout;
  mock.timers.enable({ apis: ['setTimeout'] });
  t.after(() => mock.timers.reset());
  const downs = [];
  const connection = new Connection(
    { host: '127.0.0.1', port: await closedPort(), token: '0'.repeat(32) },
    { onLink: (kind) => kind === 'down' && downs.push(kind), onEvent() {} },
  );
  // The refused connect is real I/O: waited for on the real clock, at most 2 s.
  const downCount = async (count) => {
    const end = Date.now() + 2000;
    while (downs.length < count && Date.now() < end) await new Promise((resolve) => real(resolve, 5));
    return downs.length;
  };
  connection.start();
  assert.equal(await downCount(1), 1);
  for (const [index, delay] of [1000, 2000, 4000, 8000, 15000, 15000].entries()) {
    mock.timers.tick(delay - 1);
    await turn();
    assert.equal(downs.length, index + 1, `no attempt before ${delay} ms`);
    mock.timers.tick(1);
    assert.equal(await downCount(index + 2), index + 2, `an attempt at ${delay} ms`);
  }
  connection.stop();
});
