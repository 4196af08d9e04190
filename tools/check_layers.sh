#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The include rules of the tree: dependencies point down toward platform/, the cores know no
# window and no Qt. Prints every include that breaks them and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# pattern, paths...: the lines of those paths that match, each a broken rule.
forbid() {
  local rule="$1" pattern="$2"
  shift 2
  local found
  found=$(git grep -nE "$pattern" -- "$@" || true)
  if [ -n "$found" ]; then
    echo "$rule:"
    echo "$found"
    status=1
  fi
}

upper='#include "(app|schedule|mosaic|fastmosaic|remote|layouts|programs)/'
forbid "link/ and platform/ include nothing above them" "$upper" link platform
forbid "the simulator is built on link/ and platform/ only" "$upper" tools/tarvik-sim
forbid "a core includes no window" '#include "[a-z]+/window/' \
  app schedule mosaic fastmosaic remote ':!*/window/*'
forbid "a core includes no Qt header" '#include <Q' \
  link platform app schedule mosaic fastmosaic remote ':!*/window/*' ':!platform/qt/*'
forbid "app/, its window too, knows none of the subsystems built on it" \
  '#include "(schedule|mosaic|fastmosaic|remote|layouts|programs)/' app
forbid "remote control is built on app/ and what lies below it" '#include "(schedule|mosaic|fastmosaic|layouts)/' \
  remote ':!remote/window/*'
forbid "only the programs' entry points wire the subsystems: nothing else includes them" \
  '#include "programs/' app schedule mosaic fastmosaic remote layouts link platform resources tools/tarvik-sim
forbid "the headless service links no window" '#include ("[a-z]+/window/|<Q)' programs/headless
# Two systems: what differs between them lives in the linux/ and windows/ folders.
forbid "no header but a system folder's names a system type" \
  '#include <(winsock2|windows|ws2tcpip|netinet/[a-z_]+|arpa/inet|sys/[a-z_]+|termios|unistd|poll|fcntl)\.h>' \
  '*.h' ':!*/linux/*' ':!*/windows/*' ':!bench/*' ':!tests/*'
forbid "a wait that a stop cuts short is a StopWait or SleepUnlessWoken (stop callbacks hang under MinGW)" \
  'std::stop_callback[ <]|condition_variable_any' '*.cpp' '*.h' ':!platform/stop_wait.h' \
  ':!platform/clock_sleep.cpp'

[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
