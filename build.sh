#!/usr/bin/env bash
# Tarvik Control: install what the build needs (Debian 12), build, test.
#
#   ./build.sh test [--sanitize address|thread]   build and run every test
#   ./build.sh build [--sanitize address|thread]  build only
#   ./build.sh fuzz [SECONDS]                     build the fuzz harnesses with clang and run each
#   ./build.sh format                             check that the sources follow .clang-format
#
# Build folders: build/ (plain), build-address/, build-thread/, build-fuzz/.
# TARVIK_WERROR=ON turns warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev tzdata)
fuzz_packages=(clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

configure_and_build() {
  local sanitize="$1" dir=build
  [ -n "$sanitize" ] && dir="build-$sanitize"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVIK_SANITIZE="$sanitize" -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
  BUILD_DIR="$dir"
}

command="${1:-test}"
shift || true
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
  sanitize="${2:?--sanitize needs address or thread}"
  shift 2
fi

case "$command" in
  build)
    install_missing "${packages[@]}"
    configure_and_build "$sanitize"
    ;;
  test)
    install_missing "${packages[@]}"
    configure_and_build "$sanitize"
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    ;;
  fuzz)
    seconds="${1:-30}"
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTARVIK_BUILD_FUZZ=ON -DTARVIK_BUILD_BENCH=OFF -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" \
      >/dev/null
    cmake --build build-fuzz -j "$(nproc)" --target tarvik_fuzzers
    for harness in build-fuzz/tests/fuzz/*_fuzz; do
      echo "== $(basename "$harness") for ${seconds}s"
      "$harness" -max_total_time="$seconds" -print_final_stats=1 2>&1 | tail -n 3
    done
    ;;
  format)
    install_missing clang-format
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    echo "format: all sources follow .clang-format"
    ;;
  *)
    sed -n '2,10p' "$0" >&2
    exit 2
    ;;
esac
