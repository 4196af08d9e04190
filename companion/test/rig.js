// The service on tarvik-sim and the module connected to it, at ok before the tests of the
// describe block it is made in, ended after them.
import { after, before } from 'node:test';
import { CompanionSide } from './companion_side.js';
import { Service } from './service.js';

// The module on `service`, with its token unless `secrets` gives another.
export async function connected(service, secrets) {
  const side = new CompanionSide();
  const [config, goodSecrets] = service.config();
  await side.init(config, secrets ?? goodSecrets);
  return side;
}

// `options` as Service.start takes them; the rig's `service` and `side` are there once the
// block's tests run.
export function withService(options = {}) {
  const rig = {};
  before(async () => {
    rig.service = await Service.start(options);
    rig.side = await connected(rig.service);
    await rig.side.statusReached('ok', 10000);
  });
  after(async () => {
    await rig.side?.destroy();
    await rig.service?.stop();
  });
  return rig;
}
