#!/usr/bin/env bash
# Runs one libFuzzer target: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: a folder of tests/fuzz/corpus/ (tests/fuzz/CMakeLists.txt lists the targets), e.g.
#           serialized_file, web_stream, navmesh_tile or glsl_fog.
# scripts/fuzz.sh --build only builds every target. scripts/fuzz.sh --check compiles every file
# of the tree's libraries, tools and fuzz targets with clang, parsing and checking without
# generating code (scripts/compile-check.sh), into build-fuzz-check/ (CI's sanitizer build
# compiles the same files with clang); the other builds link the fuzz targets as corpus replays.
# Builds build-fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# starts from the stored corpus tests/fuzz/corpus/TARGET/ and keeps new inputs in
# build-fuzz/fuzz-corpus/TARGET/. Crashes land in build-fuzz/fuzz-findings/TARGET/; the run
# goes on after one (fork mode), and the script fails when any was found. A finding belongs
# in tests/fuzz/corpus/TARGET/ once it is fixed: the test suite replays those files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_only=0
check=0
if [ "${1:-}" = "--build" ]; then
  build_only=1
elif [ "${1:-}" = "--check" ]; then
  build_only=1
  check=1
elif [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...] | scripts/fuzz.sh --build | --check" >&2
  exit 2
else
  target="$1"
  seconds="$2"
  shift 2
  case "$seconds" in ''|*[!0-9]*) echo "fuzz: SECONDS must be a whole number" >&2; exit 2 ;; esac
  seeds="$root/tests/fuzz/corpus/$target"
  if [ ! -d "$seeds" ]; then
    echo "fuzz: no target $target (no folder $seeds)" >&2
    exit 2
  fi
fi

"$root/scripts/setup.sh"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -gline-tables-only"
opt="-O1"
link="-fsanitize=address,undefined"
launcher=""
if [ "$check" = 1 ]; then
  build="${FUZZ_BUILD_DIR:-$root/build-fuzz-check}"
  flags="-fsanitize=fuzzer-no-link"
  opt="-O0"
  link=""
  launcher="$root/scripts/compile-check.sh"
fi
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q "^MOVRA_FUZZ:BOOL=ON" "$build/CMakeCache.txt"; then
  # -O1, as is usual for libFuzzer with the sanitizers: it finds the same faults as -O3 and
  # compiles in much less time; the compile check takes -O0.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$opt -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="$opt -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" \
    -DMOVRA_COMPILE_CHECK_LAUNCHER="$launcher" \
    -DMOVRA_FUZZ=ON -DMOVRA_BUILD_TESTS=OFF -DMOVRA_BUILD_BENCH=OFF -DMOVRA_WERROR=OFF \
    -DMOVRA_UNITY_BATCH="${MOVRA_UNITY_BATCH:-0}" >/dev/null
fi
if [ "$check" = 1 ]; then
  # Every object of the tree (libraries, tools, fuzz targets), nothing linked: the objects
  # are empty, each file only checked.
  mapfile -t objects < <(ninja -C "$build" -t targets all | sed -nE 's/^([^:]+\.o): .*/\1/p')
  started=$(date +%s)
  ninja -C "$build" -j"${FUZZ_JOBS:-$(nproc)}" "${objects[@]}"
  echo "fuzz: ${#objects[@]} files checked in $(( $(date +%s) - started )) s"
  exit 0
fi
if [ "$build_only" = 1 ]; then
  # Every target that has a stored corpus; a target missing from the build is an error.
  targets=()
  for dir in "$root"/tests/fuzz/corpus/*/; do
    targets+=("fuzz_$(basename "$dir")")
  done
  started=$(date +%s)
  cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"
  echo "fuzz: ${#targets[@]} targets built in $(( $(date +%s) - started )) s"
  exit 0
fi
cmake --build "$build" -j"${FUZZ_JOBS:-$(nproc)}" --target "fuzz_$target"

work="$build/fuzz-corpus/$target"
findings="$build/fuzz-findings/$target"
mkdir -p "$work" "$findings"
log="$build/fuzz-$target.log"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Standard output is closed: the readers print progress lines that would only slow it down.
# A crash ends a libFuzzer run; the run is started again for the time that is left.
total=0
started=$(date +%s)
runs=0
while :; do
  left=$(( seconds - ($(date +%s) - started) ))
  [ "$left" -gt 0 ] || break
  runs=$((runs + 1))
  set +e
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$left" -timeout=20 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$@" "$work" "$seeds" >"$log.$runs" 2>&1
  status=$?
  set -e
  n="$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log.$runs" | tail -n 1)"
  total=$((total + ${n:-0}))
  grep -E "ERROR|SUMMARY|runtime error|^Done" "$log.$runs" | head -n 5 || true
  [ "$status" -eq 0 ] && break
  # A run that stops without a finding (a broken build, a bad option) is not retried.
  if ! grep -qE "^artifact_prefix|Test unit written to" "$log.$runs"; then
    echo "fuzz: fuzz_$target stopped without a finding (status $status); see $log.$runs" >&2
    exit 1
  fi
done
count="$(find "$findings" -type f | wc -l)"
echo "fuzz $target: $total executions in $seconds s ($runs run(s)), $count finding(s) in $findings"
[ "$count" -eq 0 ]
