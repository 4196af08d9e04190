import { InstanceStatus } from '@companion-module/base';

// Who holds the line, as the program's `line_held_by` names it.
const HOLDERS = {
  timer: 'the timed plans',
  program: 'the Program dialog',
  'mosaic-setup': 'Mosaic Setup',
  'fast-mosaic': 'Fast Mosaic',
  'wall-layouts': 'the wall layouts',
  tray: 'the window in the notification area',
};

export const holderName = (holder) => HOLDERS[holder] ?? holder;

// The connection's status as Companion shows it: the socket to the program first, then the
// program's link to the processor, then who holds the line. `link` is what the connection last
// told (`connecting`, `up`, `unauthorized`, `down`) or `bad_config`, `detail` what it said with
// it, `state` the program's last state.
export function statusOf(link, detail, state) {
  if (link === 'bad_config') return [InstanceStatus.BadConfig, detail];
  if (link === 'unauthorized') return [InstanceStatus.AuthenticationFailure, 'the program refuses the token'];
  if (link === 'down') return [InstanceStatus.Disconnected, detail ?? null];
  if (link !== 'up' || !state) return [InstanceStatus.Connecting, null];
  const text = state.status_text_en ?? state.status_text ?? null;
  if (state.connecting) return [InstanceStatus.Connecting, 'the program connects to the processor'];
  if (!state.connected) return [InstanceStatus.ConnectionFailure, 'the program is not connected to the processor'];
  if (!state.link_up) return [InstanceStatus.ConnectionFailure, text];
  if (state.line_held_by) return [InstanceStatus.UnknownWarning, `line held by ${holderName(state.line_held_by)}`];
  return [InstanceStatus.Ok, null];
}
