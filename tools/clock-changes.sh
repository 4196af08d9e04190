#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The timed plans around clock changes, on the real program against tarvik-sim: each case runs
# tarvik-control (offscreen, AutoConnect and StartTimer set) with its clock moved by libfaketime in
# the Europe/Berlin zone, and checks from the trace which source commands went out, and when.
#
#   tools/clock-changes.sh [BUILD_DIR]      (default build/; build it first)
#
# The cases run side by side and take about a minute of real time. Needs Debian's
# faketime package (installed with apt-get when missing). Exits non-zero when a case fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
program="$build/programs/tarvik-control"
sim="$build/tools/tarvik-sim/tarvik-sim"
for file in "$program" "$sim"; do
  [ -x "$file" ] || { echo "$file is missing: build first" >&2; exit 2; }
done
program="$(realpath "$program")"
sim="$(realpath "$sim")"

if ! dpkg-query -W -f='${Status}' libfaketime 2>/dev/null | grep -q "install ok installed"; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    faketime
fi
# The thread-safe build of the library: the program reads the clock from several threads.
faketime_lib="$(dpkg -L libfaketime | grep '/libfaketimeMT\.so\.1$' | head -n 1)"

work="$(mktemp -d /tmp/tarvik-clock-changes.XXXXXX)"
pids=()
failed=0
# Each case lists the simulator and the program it started in its folder's file pids.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for file in "$work"/*/pids; do
    if [ -e "$file" ]; then xargs kill <"$file" 2>/dev/null || true; fi
  done
  if [ "$failed" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "The traces and settings of the cases are kept in $work"
  fi
}
trap cleanup EXIT

export TZ=Europe/Berlin

epoch_of() { date -d "$1" +%s; }

# Sleeps until the real clock reads `epoch` (seconds, may be past).
sleep_until() {
  local seconds
  seconds="$(awk -v t="$1" -v now="$(date +%s.%N)" 'BEGIN { d = t - now; print (d > 0 ? d : 0) }')"
  sleep "$seconds"
}

# Rewritten whole and renamed into place, so that the program never reads half an offset.
write_offset() {
  printf '%+d\n' "$2" >"$1.new"
  mv "$1.new" "$1"
}

# run_case NAME START END [WHEN BY]...: the program's clock starts at START and the case ends when
# it reads END; when it reads WHEN the clock is set BY seconds (forward, or back when negative).
# The plan sections of Planinfo.ini come on standard input.
run_case() {
  local name="$1" start="$2" end="$3"
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir"
  {
    printf '[CONNECT]\r\nConnectFlag=1\r\nStartTimerFlag=1\r\nDeviceID=1\r\n'
    sed 's/$/\r/'
  } >"$dir/Planinfo.ini"

  "$sim" --link "$dir/tty" >"$dir/sim.log" 2>&1 &
  local sim_pid=$!
  echo "$sim_pid" >>"$dir/pids"
  for _ in $(seq 50); do [ -e "$dir/tty" ] && break; sleep 0.1; done

  local offset=$(($(epoch_of "$start") - $(date +%s)))
  write_offset "$dir/faketime" "$offset"
  (
    cd "$dir"
    LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$dir/faketime" FAKETIME_NO_CACHE=1 \
      FAKETIME_DONT_FAKE_MONOTONIC=1 QT_QPA_PLATFORM=offscreen \
      exec "$program" "$(readlink -f tty)" >trace.txt 2>stderr.txt
  ) &
  local program_pid=$!
  echo "$program_pid" >>"$dir/pids"

  while [ $# -ge 2 ]; do
    sleep_until $(($(epoch_of "$1") - offset))
    offset=$((offset + $2))
    write_offset "$dir/faketime" "$offset"
    shift 2
  done
  sleep_until $(($(epoch_of "$end") - offset))
  kill "$program_pid" "$sim_pid" 2>/dev/null || true
  wait "$program_pid" "$sim_pid" 2>/dev/null || true
}

# The source commands of the trace: "hh:mm:ss SOURCE", one a line.
sources_sent() {
  awk '$2 == "->" && $3 == "7a" {
    split("0b V1 0d V2 13 VGA 0f DP 15 DVI 17 HDMI 19 SDI", pair, " ")
    for (i = 1; i < 14; i += 2) if ($5 == pair[i]) print substr($1, 1, 8), pair[i + 1]
  }' "$work/$1/trace.txt"
}

# check NAME WHAT PATTERN...: the sources sent match the patterns, line by line (extended regular
# expressions, whole lines).
check() {
  local name="$1" what="$2"
  shift 2
  local sent
  sent="$(sources_sent "$name")"
  local expected
  expected="$(printf '%s\n' "$@")"
  local ok=1
  if [ "$(printf '%s\n' "$sent" | grep -c .)" -ne $# ]; then ok=0; fi
  if [ $ok -eq 1 ]; then
    local n=0 line
    while IFS= read -r line; do
      n=$((n + 1))
      printf '%s\n' "$line" | grep -Eqx "$(printf '%s\n' "$expected" | sed -n "${n}p")" || ok=0
    done <<<"$sent"
  fi
  echo "== $name: $what"
  if [ -n "$sent" ]; then
    printf '%s\n' "$sent" | sed 's/^/   sent /'
  else
    echo "   sent nothing"
  fi
  if [ $ok -eq 1 ]; then
    echo "   PASS"
  else
    echo "   FAIL, expected:"
    printf '%s\n' "$expected" | sed 's/^/   /'
    failed=1
  fi
}

# 29 March 2026: at 02:00 CET the clocks go to 03:00 CEST. Day plans at 02:15, 02:45 and 03:00:00,
# a week plan (Sunday) at 02:10, a month plan (the 29th) at 02:50, a week plan at 03:00:02.
run_case spring-forward "2026-03-29 01:59:45 +0100" "2026-03-29 03:00:15 +0200" <<'EOF' &
[PLANCOUNT]
daytimecount=3
weektimecount=2
monthtimecount=1
oncetimecount=0
[DAYTIME]
Time0= 2:15: 0,0,0
Time1= 2:45: 0,0,1
Time2= 3: 0: 0,0,2
[WEEKTIME]
Time0=0, 2:10: 0,0,3
Time1=0, 3: 0: 2,0,6
[MONTHTIME]
Time0=29, 2:50: 0,0,4
EOF
pids+=($!)

# 15 July 2026 (CEST): at 10:00:10 the clock is set forward 60 s, to 10:01:10. The 10:01:00 plan's
# window has passed; the plans 10, 20 and 45 s ahead run on time.
run_case clock-set-forward "2026-07-15 10:00:00 +0200" "2026-07-15 10:02:00 +0200" \
  "2026-07-15 10:00:10 +0200" 60 <<'EOF' &
[PLANCOUNT]
daytimecount=4
[DAYTIME]
Time0=10: 1: 0,0,5
Time1=10: 1:20,0,0
Time2=10: 1:30,0,1
Time3=10: 1:55,0,2
EOF
pids+=($!)

# 15 January 2026 (CET): at 10:00:10 the clock is set back 20 s, to 09:59:50. The 10:00:05 plan has
# run and does not run again when the clock shows 10:00:05 once more; the 10:00:15 plan runs then.
run_case clock-set-back "2026-01-15 09:59:55 +0100" "2026-01-15 10:00:20 +0100" \
  "2026-01-15 10:00:10 +0100" -20 <<'EOF' &
[PLANCOUNT]
daytimecount=2
[DAYTIME]
Time0=10: 0: 5,0,0
Time1=10: 0:15,0,1
EOF
pids+=($!)

# 25 October 2026: at 03:00 CEST the clocks go back to 02:00 CET. The 02:30 plan runs at 02:30
# CEST; the hour between is skipped with a clock set forward, and it does not run at 02:30 CET.
run_case clocks-go-back "2026-10-25 02:29:50 +0200" "2026-10-25 02:30:15 +0100" \
  "2026-10-25 02:30:05 +0200" 3585 <<'EOF' &
[PLANCOUNT]
daytimecount=1
[DAYTIME]
Time0= 2:30: 0,0,0
EOF
pids+=($!)

# Week and month plans on both sides of the change: Saturday 28 March late (CET), the first
# seconds of Sunday 29 March, then (the night skipped with a clock set forward) 10:00 CEST.
run_case week-and-month "2026-03-28 23:59:45 +0100" "2026-03-29 10:00:10 +0200" \
  "2026-03-29 00:00:15 +0100" 32375 <<'EOF' &
[PLANCOUNT]
weektimecount=3
monthtimecount=2
[WEEKTIME]
Time0=6,23:59:55,0,0
Time1=0, 0: 0: 5,0,1
Time2=0,10: 0: 0,0,3
[MONTHTIME]
Time0=29, 0: 0:10,0,2
Time1=29,10: 0: 5,0,4
EOF
pids+=($!)

for pid in "${pids[@]}"; do wait "$pid"; done
pids=()

check spring-forward "every plan of the gap right after it, in their order of time" \
  "03:00:0[0-9] DP" "03:00:0[0-9] V1" "03:00:0[0-9] V2" "03:00:0[0-9] DVI" "03:00:0[0-9] VGA" \
  "03:00:(0[0-9]|1[0-2]) SDI"
check clock-set-forward "the passed plan given up, the plans still ahead on time" \
  "10:01:20 V1" "10:01:30 V2" "10:01:55 VGA"
check clock-set-back "the plan that ran does not run again; the next on time" \
  "10:00:05 V1" "10:00:15 V2"
check clocks-go-back "a plan at 02:30 runs once" "02:30:00 V1"
check week-and-month "week and month plans at their wall-clock times on both sides" \
  "23:59:55 V1" "00:00:05 V2" "00:00:10 VGA" "10:00:00 DP" "10:00:05 DVI"
exit $failed
