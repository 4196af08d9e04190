import { Regex } from '@companion-module/base';

const TOKEN = /^[0-9a-fA-F]{32}$/;

export function configFields() {
  return [
    {
      type: 'textinput',
      id: 'host',
      label: 'Address of the program',
      width: 8,
      default: '127.0.0.1',
      regex: Regex.HOSTNAME,
    },
    {
      type: 'number',
      id: 'port',
      label: 'HTTP port',
      width: 4,
      default: 9600,
      min: 1,
      max: 65535,
      asInteger: true,
    },
    {
      type: 'secret-text',
      id: 'token',
      label: 'Token (32 hex digits, from remote-token or the Remote control dialog)',
      width: 12,
      regex: '/^[0-9a-fA-F]{32}$/',
    },
  ];
}

// The settings the connection takes, or the reason they cannot be used.
export function checkConfig(config, secrets) {
  const host = String(config?.host ?? '').trim();
  const port = Number(config?.port);
  const token = String(secrets?.token ?? '').trim();
  if (!host) return { error: 'no address' };
  if (!Number.isInteger(port) || port < 1 || port > 65535) return { error: `port ${config?.port} is no port` };
  if (!TOKEN.test(token)) return { error: 'the token is not 32 hex digits' };
  return { host, port, token };
}
