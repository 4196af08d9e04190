#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tarvik Control: install what the build needs (Debian 12), build, test.
#
#   ./build.sh run                                build, then start tarvik-sim and the program on it
#   ./build.sh test [--sanitize address|thread]   build and run every test
#   ./build.sh build [--sanitize address|thread]  build only
#   ./build.sh package                            build, then the .deb and the Companion module in
#                                                 build/package/, and the Windows installer and zip
#   ./build.sh fuzz [SECONDS]                     build the fuzz harnesses with clang and run each
#   ./build.sh format                             check that the sources follow .clang-format
#   ./build.sh windows                            cross-build the Qt-free core, the service
#                                                 (build-windows/tarvik-control-headless.exe)
#                                                 and their tests for Windows
#   ./build.sh test --windows                     the same, then run the tests under Wine
#   ./build.sh windows-core                       the same as test --windows
#   ./build.sh help                               this text
#
# Build folders: build/ (plain), build-address/, build-thread/, build-fuzz/, build-windows/
# (with the Wine prefix its tests run in). The demo keeps its Planinfo.ini in build/demo/.
# TARVIK_WERROR=ON turns warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")"

# liblo only for the tests: an OSC library of another hand that writes their messages.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev tzdata
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core fonts-wqy-microhei
  libboost-dev liblo-dev nlohmann-json3-dev libqrencode-dev)
fuzz_packages=(clang libclang-rt-14-dev)
# The browser panel's tests: Debian's chromium driven by playwright-core from npm.
browser_packages=(chromium nodejs)
# dpkg-shlibdeps and the file type check CPack uses for the library dependencies, and the
# checkers of the desktop entry, the metainfo, the package and the service unit that
# .ci/check-package runs.
package_packages=(dpkg-dev file desktop-file-utils appstream lintian systemd)
# The Windows core: Debian's MinGW-w64, GoogleTest's sources, and wine for its tests.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64)
# The Windows program's installer and zip, and what .ci/check-windows-package runs them with: a
# display for the icon, and curl for the service.
windows_package_packages=(nsis zip xvfb xauth curl)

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

# configure_and_build SANITIZE [TARGET...]: every target unless some are named.
configure_and_build() {
  local sanitize="$1" dir=build
  shift
  [ -n "$sanitize" ] && dir="build-$sanitize"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVIK_SANITIZE="$sanitize" -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" >/dev/null
  cmake --build "$dir" -j "$(nproc)" ${1:+--target "$@"}
  BUILD_DIR="$dir"
}

# The browser tests' packages from npm, as the lock file names them; CTest runs the tests once
# they are there.
prepare_browser_tests() {
  install_missing "${browser_packages[@]}"
  command -v npm >/dev/null || install_missing npm
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
}

# The Companion module's packages from npm, node 22 among them, as its lock file names them.
prepare_companion_module() {
  command -v npm >/dev/null || install_missing npm
  (cd companion && npm ci --no-audit --no-fund --loglevel=error)
}

# The Companion module's package, tarvik-control-<version>.tgz, checked by the module's tests
# run on the package's own entry, against the service just built.
package_companion_module() {
  prepare_companion_module
  rm -f build/package/tarvik-control-*.tgz
  (cd companion && node_modules/.bin/companion-module-build >/dev/null && rm -rf pkg)
  mv companion/tarvik-control-*.tgz build/package/
  local unpacked=build/package/companion-check
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  tar -xzf build/package/tarvik-control-*.tgz -C "$unpacked"
  TARVIK_COMPANION_ENTRY="$PWD/$unpacked/tarvik-control/main.js" \
    companion/node_modules/.bin/node --test --test-concurrency=8 companion/test/*.test.js
  rm -rf "$unpacked"
}

# The Qt-free core, remote control, the service and their tests, cross-built for Windows.
build_windows() {
  install_missing "${windows_packages[@]}"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S cmake/windows -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" \
    "${launcher[@]}" >/dev/null
  cmake --build build-windows -j "$(nproc)"
}

# Every Windows test program under Wine.
test_windows() {
  # One prefix for every run: Wine's first start in a new one takes long. A wineserver kept
  # running spares each test program the start of its own.
  export WINEPREFIX="$PWD/build-windows/wine-prefix" WINEDEBUG=-all
  # Wine's own programs, which the first test program starts, keep its output open until the
  # server ends them: however this ends, they go.
  trap 'wineserver -k 2>/dev/null || true' EXIT
  [ -d "$WINEPREFIX" ] || wine wineboot --init </dev/null >/dev/null 2>&1
  # The one wineboot started may still be running. It keeps nobody's output open: a pipe it
  # held would keep a reader of this script's output waiting after the end.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  local failed=0
  for tests in build-windows/*_tests.exe; do
    echo "== $(basename "$tests") under Wine"
    wine "$tests" --gtest_brief=1 || failed=1
  done
  # The service against tarvik-sim on a mapped COM port, driven from Linux: the simulator and
  # the Linux side of the test from the plain build.
  echo "== tarvik-control-headless.exe under Wine on tarvik-sim"
  install_missing "${packages[@]}"
  configure_and_build "" tarvik-sim windows_service_tests
  TARVIK_WINDOWS_SERVICE="$PWD/build-windows/tarvik-control-headless.exe" \
    build/tests/windows/windows_service_tests --gtest_brief=1 || failed=1
  return "$failed"
}

# The Windows program, tarvik-control-<version>-setup.exe (a per-user installer) and
# tarvik-control-<version>-windows.zip (the same files), in build/package/.
package_windows() {
  install_missing "${windows_package_packages[@]}"
  build_windows
  local version files=build-windows/package/files
  version=$(sed -n 's/^project(TarvikControl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  rm -rf build-windows/package && mkdir -p "$files" build/package
  x86_64-w64-mingw32-strip -o "$files/tarvik-control.exe" build-windows/windows_tray/tarvik-control.exe
  # Notepad of old reads CRLF lines only.
  sed 's/$/\r/' LICENSE >"$files/LICENSE.txt"
  sed 's/$/\r/' packaging/windows/README.txt >"$files/README.txt"
  rm -f build/package/tarvik-control-*-setup.exe build/package/tarvik-control-*-windows.zip
  makensis -V2 -DVERSION="$version" -DFILES="$PWD/$files" \
    -DOUTFILE="$PWD/build/package/tarvik-control-$version-setup.exe" packaging/windows/tarvik-control.nsi
  (cd "$files" && zip -q -X "$OLDPWD/build/package/tarvik-control-$version-windows.zip" ./*)
}

command="${1:-test}"
shift || true
sanitize=""
windows=""
if [ "$command" = test ] && [ "${1:-}" = "--windows" ]; then
  windows=yes
  shift
fi
if [ "${1:-}" = "--sanitize" ]; then
  case "${2:-}" in
    address | thread) sanitize="$2" ;;
    *)
      echo "build.sh: --sanitize needs address or thread${2:+, not '$2'}" >&2
      exit 2
      ;;
  esac
  shift 2
fi

# The usage: the comment at the top of this file, whole, after its licence line.
usage() {
  sed -n '3,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
}

# The simulator on a pseudo-terminal and the program connected to it, until the window closes.
run_demo() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: the program needs a desktop session (or run it under xvfb-run)." >&2
    exit 1
  fi
  mkdir -p build/demo
  # The program is given the link, not the terminal it leads to: once the simulator has ended,
  # the terminal's number goes to the next terminal opened on the machine, and the program opens
  # its port again by its name after a hang-up.
  local link="$PWD/build/demo/tarvik-sim-tty"
  build/tools/tarvik-sim/tarvik-sim --link "$link" >build/demo/sim.log 2>&1 &
  demo_sim=$!
  trap 'kill "$demo_sim" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  # A first demo connects at once to device 1; later runs keep what the operator chose.
  [ -e build/demo/Planinfo.ini ] ||
    printf '[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n' >build/demo/Planinfo.ini
  echo "tarvik-sim on $(readlink -f "$link"); the program's trace follows."
  (cd build/demo && ../programs/tarvik-control "$link")
}

case "$command" in
  run)
    install_missing "${packages[@]}"
    configure_and_build ""
    run_demo
    ;;
  build)
    install_missing "${packages[@]}"
    configure_and_build "$sanitize"
    ;;
  test)
    if [ -n "$windows" ]; then
      build_windows
      test_windows
      exit
    fi
    install_missing "${packages[@]}"
    # The sanitizers' builds check the program's own code; the page and the Companion module are
    # checked once, on the plain build.
    if [ -z "$sanitize" ]; then
      prepare_browser_tests
      prepare_companion_module
    fi
    configure_and_build "$sanitize"
    # Qt is not instrumented: see the file for what it excuses.
    [ "$sanitize" = thread ] && export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"
    # Twice as many tests as cores at once, at least 4: the slow tests mostly wait for the
    # simulator, a pseudo-terminal or a time-out, not for a processor.
    jobs=$(($(nproc) * 2))
    [ "$jobs" -ge 4 ] || jobs=4
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs"
    ;;
  package)
    install_missing "${packages[@]}" "${package_packages[@]}"
    configure_and_build ""
    rm -f build/package/*.deb
    (cd build && cpack -G DEB >/dev/null)
    package_companion_module
    package_windows
    ls build/package/*.deb build/package/tarvik-control-*.tgz build/package/tarvik-control-*-setup.exe \
      build/package/tarvik-control-*-windows.zip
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
  windows)
    build_windows
    ;;
  windows-core)
    build_windows
    test_windows
    ;;
  format)
    install_missing clang-format
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    echo "format: all sources follow .clang-format"
    ;;
  help | -h | --help)
    usage
    ;;
  *)
    echo "build.sh: unknown command '$command'" >&2
    usage >&2
    exit 2
    ;;
esac
