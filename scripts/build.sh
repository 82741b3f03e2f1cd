#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}: the given targets, or the whole tree.
#   scripts/build.sh [TARGET...]
# Parallel jobs: BUILD_JOBS, else CMake's own CMAKE_BUILD_PARALLEL_LEVEL, else every processor.
# Progress: ninja's status line on a terminal, else one line per hundred steps.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
case "$jobs" in
  ''|*[!0-9]*|0) echo "build: BUILD_JOBS and CMAKE_BUILD_PARALLEL_LEVEL take a number of jobs from 1 (not $jobs)" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
# A terminal shows ninja's own status line; a log gets one line per hundred steps.
if [ -t 1 ]; then
  cmake --build "$build" -j"$jobs" ${1:+--target "$@"}
else
  cmake --build "$build" -j"$jobs" ${1:+--target "$@"} | awk -f "$root/scripts/build-progress.awk"
fi
