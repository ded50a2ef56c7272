#!/usr/bin/env bash
# Builds Tinkerloom (installing the Debian packages that are missing) and starts it with the
# program image given, or with the demo program when none is named.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/packages.sh"

install_missing_packages "${tinkerloom_build_packages[@]}"

build="$root/build-run"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTINKERLOOM_BUILD_TESTS=OFF -DTINKERLOOM_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ $# -eq 0 ]; then
    set -- "$build/share/tinkerloom/demo.ch8"
fi
exec "$build/bin/tinkerloom" "$@"
