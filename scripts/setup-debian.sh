#!/usr/bin/env bash
# Installs what building and testing corvane needs on Debian 12 (bookworm), as root or via sudo.
#   scripts/setup-debian.sh          native build and tests
#   scripts/setup-debian.sh --all    also the Windows and ARM cross builds (wine, qemu),
#                                    clang for the fuzzer, and lua5.4/luajit/hyperfine/valgrind
#                                    for benchmarks
set -euo pipefail

packages=(cmake ninja-build g++ python3 libgtest-dev)
if [[ ${1:-} == --all ]]; then
  packages+=(googletest
             g++-mingw-w64-x86-64 wine wine64
             qemu-user g++-arm-linux-gnueabihf libc6-dev-armhf-cross
             clang libclang-rt-14-dev
             lua5.4 hyperfine luajit valgrind)
fi

sudo=()
[[ $(id -u) == 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
