#!/usr/bin/env bash
# The threaded suites under ThreadSanitizer, halting on the first report: level loading (the
# preload thread reading objects while the main thread integrates them and uploads textures),
# the job system, the threaded graphics device, audio mixing and the web view's engine thread.
# Only their test programs are built, into build-tsan/ (BUILD_DIR sets another folder).
#
#   scripts/tsan.sh            build and run
#   scripts/tsan.sh --list     print the programs and filters that would run, then stop
#
# On fewer than four processors (CI's two cores) the set is reduced to level loading, the job
# system and the threaded device; MOVRA_TSAN_ALL=1 runs every suite whatever the count.
# MOVRA_DEMO_DATA_FROM: another build's demo Data folder of the same sources (CI: the Release
# build's), read by the level-loading suites instead of building the data tools instrumented.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

list=0
for arg in "$@"; do
  case "$arg" in
    --list) list=1 ;;
    *) echo "usage: scripts/tsan.sh [--list]" >&2; exit 2 ;;
  esac
done

cores="$(nproc)"
jobs="${BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}}"
build="${BUILD_DIR:-$root/build-tsan}"

# program|folder in the build|GoogleTest filter|one process per test ("isolated": the suite relies
# on it, as CTest runs it: a registry counted, a world or a preload thread started once per test)
# Level loading is always run: the persistent manager's threaded reading and integration, the
# preload manager's operations and level switches, and the World level loaded over and over.
suites=(
  "movra_objects_tests|Runtime/Objects|ThreadedLoadingTest.*:PersistentManagerFilesTest.*:LoadAwakeQueueTest.*|isolated"
  "movra_player_tests|Runtime/Player|PreloadManagerTest.*:LevelSwitchTest.*:StartLevelTest.*|isolated"
  "movra_level_loading_tests|Runtime/Player|*|isolated"
  # Less the thread that joins itself on purpose: ThreadSanitizer's own join cannot take a thread
  # joining itself (its run time stops on a failed check of its own, not on a report).
  "movra_concurrency_tests|Runtime/Concurrency|*-ThreadTest.JoiningItselfReportsBothMessagesInsteadOfBlocking|"
  "movra_gfxdevice_threaded_tests|Runtime/GfxDevice/Threaded|*|"
)
if [ "$cores" -ge 4 ] || [ "${MOVRA_TSAN_ALL:-0}" = 1 ]; then
  suites+=(
    "movra_audio_tests|Runtime/Audio|*|"
    "platform_audiokit_tests|platform/audiokit|*|"
    "movra_webview_tests|platform/uikit|*|"
  )
fi

if [ "$list" = 1 ]; then
  printf '%s\n' "${suites[@]}"
  exit 0
fi

"$root/scripts/setup.sh"

targets=()
for suite in "${suites[@]}"; do
  targets+=("${suite%%|*}")
done

# -O1: ThreadSanitizer's own advice (its checks cost a fifth of the unoptimised run time at -O1,
# and the reports keep their frames); the suites' own code stays unoptimised, as elsewhere.
# Shared libraries, as in the AddressSanitizer build: one instrumented copy of each library.
flags="-fsanitize=thread -fno-omit-frame-pointer -O1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DMOVRA_TEST_OPT="-O0;-g1" -DMOVRA_BUILD_BENCH=OFF -DMOVRA_WERROR=OFF \
  -DMOVRA_UNITY_BATCH="${MOVRA_UNITY_BATCH:-0}" -DMOVRA_TEST_PROGRAMS=ON -DMOVRA_SHARED_LIBS=ON \
  -DMOVRA_DEMO_DATA_FROM="${MOVRA_DEMO_DATA_FROM:-}" >/dev/null

# Halt at the first report; reports in third-party code only are listed (with their reasons)
# in scripts/tsan.supp. Set for the build too: the demo data's build runs instrumented tools.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:history_size=4}:suppressions=$root/scripts/tsan.supp"

if [ -t 1 ]; then
  cmake --build "$build" -j"$jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j"$jobs" --target "${targets[@]}" | awk -f "$root/scripts/build-progress.awk"
fi

export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
export MESA_SHADER_CACHE_DIR="$build/mesa-shader-cache"
export MOVRA_SOURCE_DIR="$root"
cd "$root"

failed=()
run() {
  local name="$1"
  shift
  if ! "$@" --gtest_brief=1; then
    failed+=("$name")
  fi
}
for suite in "${suites[@]}"; do
  IFS='|' read -r program folder filter isolated <<<"$suite"
  binary="$build/$folder/$program"
  if [ "$isolated" = isolated ]; then
    # One process per test: the suite counts what its registries hold.
    while IFS= read -r test; do
      run "$program $test" "$binary" --gtest_filter="$test"
    done < <("$binary" --gtest_list_tests --gtest_filter="$filter" |
             awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
  else
    run "$program" "$binary" --gtest_filter="$filter"
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "tsan: failed: ${failed[*]}" >&2
  exit 1
fi
echo "tsan: threaded suites clean"
