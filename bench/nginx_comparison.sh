#!/bin/sh
# shellcheck disable=SC2046,SC2086  # the fields of /proc/PID/stat and of measure are split on purpose
# Remote control's GET /api/v1/state against nginx serving the same JSON from a file, both on
# loopback under the same wrk load (kept alive): requests a second and the server's own CPU time
# a request, from /proc/PID/stat before and after. Goal: at least half nginx's throughput, at most
# twice its CPU a request. Our server runs as http_server_bench --serve, whose rate limiter's
# clock runs a thousand times fast: one address's 2,000 requests a second would be all wrk saw.
#
#   bench/nginx_comparison.sh [BUILD_DIR]     (default build/)
set -eu

build=${1:-build}
bench_program="$build/bench/http_server_bench"
nginx=$(command -v nginx || true)
[ -x "$nginx" ] || nginx=/usr/sbin/nginx
if [ ! -x "$nginx" ] || ! command -v wrk >/dev/null || ! command -v curl >/dev/null; then
  echo "skipped: nginx, wrk and curl are needed (Debian: nginx-light wrk curl)"
  exit 0
fi
if [ ! -x "$bench_program" ]; then
  echo "skipped: $bench_program is not built"
  exit 0
fi

duration=${DURATION:-5}
connections=${CONNECTIONS:-4}
work=$(mktemp -d)
chmod 755 "$work"  # nginx's workers run as another user
ours_pid=
nginx_pid=
finish() {
  [ -n "$ours_pid" ] && kill "$ours_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null
  exec 3>&- 2>/dev/null || true
  sleep 0.2
  rm -rf "$work"
}
trap finish EXIT

# The CPU ticks of a process and its threads (utime + stime), and for nginx its workers too.
ticks() {
  total=0
  for pid in "$@"; do
    set -- $(sed 's/^.*) //' "/proc/$pid/stat")
    total=$((total + ${12} + ${13}))
  done
  echo "$total"
}

# Requests a second and CPU microseconds a request of the servers `pids` under wrk on `url`.
measure() {
  url=$1
  header=$2
  shift 2
  before=$(ticks "$@")
  wrk -t2 -c"$connections" -d"${duration}s" -H "$header" "$url" >"$work/wrk.out"
  after=$(ticks "$@")
  rate=$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk.out")
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.out")
  non2xx=$(awk '/Non-2xx/ {print $5}' "$work/wrk.out")
  hz=$(getconf CLK_TCK)
  cpu_us=$(awk -v t=$((after - before)) -v hz="$hz" -v n="$requests" \
    'BEGIN {printf "%.1f", t * 1e6 / hz / n}')
  echo "$rate $cpu_us ${non2xx:-0}"
}

# Ours, on standard input kept open through fd 3.
mkfifo "$work/stdin"
"$bench_program" --serve <"$work/stdin" >"$work/ours.out" 2>/dev/null &
ours_pid=$!
exec 3>"$work/stdin"
for _ in $(seq 50); do
  grep -q '^port ' "$work/ours.out" && break
  sleep 0.1
done
read -r _ port _ token <"$work/ours.out"
ours_url="http://127.0.0.1:$port/api/v1/state"
curl -s -H "Authorization: Bearer $token" "$ours_url" >"$work/state.json"
size=$(wc -c <"$work/state.json")

# nginx, two workers beside our server's threads, the same body from a file.
nginx_port=$((port + 1))
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes ${NGINX_WORKERS:-2};
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 256; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work;
    location = /api/v1/state { default_type application/json; try_files /state.json =404; }
  }
}
CONF
"$nginx" -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
sleep 0.5
nginx_pids=$(pgrep -P "$nginx_pid" | tr '\n' ' ')

set -- $(measure "$ours_url" "Authorization: Bearer $token" "$ours_pid")
ours_rate=$1 ours_cpu=$2 ours_bad=$3
set -- $(measure "http://127.0.0.1:$nginx_port/api/v1/state" "X-None: 0" "$nginx_pid" $nginx_pids)
nginx_rate=$1 nginx_cpu=$2 nginx_bad=$3

echo "GET /api/v1/state, $size bytes, wrk -t2 -c$connections -d${duration}s, kept alive:"
echo "  ours:  $ours_rate requests/s, $ours_cpu us CPU a request, $ours_bad not 2xx"
echo "  nginx: $nginx_rate requests/s, $nginx_cpu us CPU a request, $nginx_bad not 2xx"
awk -v ro="$ours_rate" -v rn="$nginx_rate" -v co="$ours_cpu" -v cn="$nginx_cpu" 'BEGIN {
  printf "  throughput %.2fx nginx (goal >= 0.5), CPU a request %.2fx (goal <= 2)\n", ro / rn, co / cn
  if (ro < 0.5 * rn || co > 2 * cn) print "GOAL MISSED"
}'
