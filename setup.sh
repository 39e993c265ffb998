#!/usr/bin/env bash
# The two commands, on Debian 12 or a Debian like it, fresh or not:
#
#   ./setup.sh run [ARGS]   builds the program and starts it (tests off:
#                           a C++ compiler, CMake and Ninja are all it needs)
#   ./setup.sh test         builds everything and runs every test (make test,
#                           which .ci/run runs in CI)
#
# Each first installs the Debian packages it needs that the machine lacks,
# and says which and why before it does: as root directly, otherwise
# through sudo. Where neither can be, it prints the one apt-get line to run
# and stops. With everything there it installs nothing, and the build
# rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  echo "usage: ./setup.sh run [ARGS...] | ./setup.sh test" >&2
  exit 2
}
[ $# -ge 1 ] || usage
command=$1
shift

have() { command -v "$1" >/dev/null 2>&1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

packages=()
reasons=()
# need PACKAGE WHY: PACKAGE goes on the list, once, with the first reason.
need() {
  local p
  for p in "${packages[@]}"; do [ "$p" = "$1" ] && return 0; done
  packages+=("$1")
  reasons+=("$2")
}
# tool COMMAND PACKAGE WHY: PACKAGE is needed when COMMAND is not on PATH.
tool() { have "$1" || need "$2" "$3"; }
# package PACKAGE WHY: PACKAGE is needed when dpkg has not installed it.
package() { installed "$1" || need "$1" "$2"; }

# Building and starting the program.
needs_for_run() {
  tool g++ g++ "the C++ compiler"
  tool cmake cmake "the build's configuration (CMakePresets.json)"
  tool ninja ninja-build "the build tool the presets use"
}

# Everything make test builds and runs, and make dist packs.
needs_for_test() {
  needs_for_run
  tool make make "make test runs the steps of the test run"
  tool python3 python3 "the end-to-end, install and package tests"
  tool tmux tmux "the end-to-end tests drive the program in tmux"
  tool strace strace "tests that watch the program's system calls"
  tool clang-format-14 clang-format-14 "make format-check"
  tool clang-tidy-14 clang-tidy-14 "make lint"
  tool run-clang-tidy-14 clang-tidy-14 "make lint"
  package libgtest-dev "Google Test, for the unit tests"
  package googletest "Google Test's sources, built for the cross builds"
  package libbenchmark-dev "Google Benchmark, for the benchmarks' build"
  tool clang++ clang "the fuzz targets (libFuzzer)"
  package libclang-rt-14-dev "libFuzzer and the sanitizers' runtimes"
  tool aarch64-linux-gnu-g++ g++-aarch64-linux-gnu "the 64-bit ARM build"
  tool qemu-aarch64 qemu-user "runs the 64-bit ARM build's tests"
  tool groff groff-base "the manual page's checks"
  tool mandoc mandoc "the manual page's checks"
  tool man man-db "the manual page's checks"
  tool dpkg-shlibdeps dpkg-dev "the Debian packages (make deb, make dist)"
  tool file file "the package tests"
  tool clang++-14 clang-14 "the web build (wasm32-wasi)"
  tool wasm-ld-14 lld-14 "links the web build"
  tool llvm-ar-14 llvm-14 "the web build's archives"
  tool wasm-opt binaryen "makes the web build's module smaller"
  package wasi-libc "the C library of the web build"
  package libc++-14-dev-wasm32 "the C++ library of the web build"
  package libc++abi-14-dev-wasm32 "the C++ library of the web build"
  package libclang-rt-14-dev-wasm32 "the compiler runtime of the web build"
  # node and npm: Debian's, unless the machine has a node of its own.
  tool node nodejs "runs the web build under node:wasi"
  tool npm npm "installs xterm.js and the page test's driver, as locked"
  package ca-certificates "npm's downloads over TLS"
  tool chromium chromium "the page's tests, headless"
  tool firefox-esr firefox-esr "the page's tests in a second browser"
  tool x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix "the Windows build"
  tool wine wine "runs the Windows build's tests"
  package wine64 "wine's 64-bit loader"
  tool git git "make dist takes its time stamps from the last commit"
  tool zip zip "make dist packs the Windows and web releases"
}

# Installs what is on the list, or says how to and stops.
install_needed() {
  [ ${#packages[@]} -gt 0 ] || return 0
  local i sudo=()
  echo "setup.sh: '$command' needs these Debian packages, which this machine lacks:"
  for i in "${!packages[@]}"; do
    printf '    %-28s %s\n' "${packages[$i]}" "${reasons[$i]}"
  done
  if ! have apt-get; then
    echo "setup.sh: this is no Debian (no apt-get): install what these packages hold, then ./setup.sh $command again." >&2
    exit 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    # sudo, where it can ask for a password or needs none.
    if have sudo && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
      sudo=(sudo)
    else
      echo "setup.sh: installing them needs root. As root, run:" >&2
      echo "    apt-get update && apt-get install --no-install-recommends ${packages[*]}" >&2
      echo "setup.sh: then ./setup.sh $command again." >&2
      exit 1
    fi
  fi
  echo "setup.sh: installing them: ${sudo[*]:+${sudo[*]} }apt-get install --no-install-recommends ${packages[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
}

case $command in
  run)
    needs_for_run
    install_needed
    # The release preset: tests off. Once configured, Ninja itself runs
    # CMake again when a CMakeLists.txt changed.
    [ -f build/release/build.ninja ] || cmake --preset release
    cmake --build --preset release
    exec ./build/release/shell/kaptorina "$@"
    ;;
  test)
    [ $# -eq 0 ] || usage
    needs_for_test
    install_needed
    exec make test
    ;;
  *)
    usage
    ;;
esac
