#!/usr/bin/env bash
# How much of each library the demo's own runs reach: builds the player and its tools with
# gcc's coverage instrumentation into build-reach/ (BUILD_DIR), plays scripts/run.sh's run, the
# World level, every tour of the top-level CMakeLists.txt and the play-through, and prints per
# library folder the share of its functions that ran. Run by hand (CI's time is short):
#   scripts/reach.sh            the table on standard output (and in build-reach/reach.txt)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-reach}"
jobs="${BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"

"$root/scripts/setup.sh"
if ! command -v gcovr >/dev/null; then
  echo "reach: installing gcovr"
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends gcovr >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOVRA_BUILD_TESTS=OFF -DMOVRA_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="--coverage" -DCMAKE_C_FLAGS="--coverage" -DCMAKE_EXE_LINKER_FLAGS="--coverage" \
  -DCMAKE_SHARED_LINKER_FLAGS="--coverage" >/dev/null
cmake --build "$build" -j"$jobs" --target movra-player demo_data movra-testserver patchpack afpack movra-sdk \
  movra-sdkserver-files
# Counts of earlier runs would be added to this one's.
find "$build" -name '*.gcda' -delete

runs="$build/reach-runs"
rm -rf "$runs"
mkdir -p "$runs"
player="$build/bin/movra-player"
data="$build/data/demo/Data"
run_player() {
  local name="$1"
  shift
  echo "reach: $name"
  XDG_DATA_HOME="$runs/$name/data" XDG_CACHE_HOME="$runs/$name/cache" \
    "$player" --data "$data" --headless --capture-framerate 30 --log "$runs/$name.log" "$@" >"$runs/$name.out" 2>&1 ||
    echo "reach: $name ended with status $? (its log: $runs/$name.log)"
}
run_player run --frames 300
run_player world --level World --frames 300
# The tours as CTest plays them (cmake/RunDemoTour.cmake), read off their declarations.
python3 - "$root/CMakeLists.txt" >"$runs/tours.txt" <<'PY'
import re, shlex, sys
text = open(sys.argv[1]).read()
for m in re.finditer(r'^movra_demo_tour\(([^)]*)\)', text, re.M):
    words = shlex.split(m.group(1).replace('\n', ' '))
    name, rest = words[0], words[1:]
    fields, key = {}, None
    for w in rest:
        if w in ('INPUT', 'FRAMES', 'SHOTS', 'ARGS', 'SDK_CALLS'):
            key = w
            fields.setdefault(key, [])
        elif w == 'SDK_SERVER':
            fields['SDK_SERVER'] = ['1']
            key = None
        elif key:
            fields[key].append(w)
    print('|'.join([name, ' '.join(fields.get('INPUT', [])), ' '.join(fields.get('FRAMES', ['300'])),
                     ' '.join(fields.get('ARGS', [])), ' '.join(fields.get('SDK_SERVER', [])),
                     ','.join(fields.get('SDK_CALLS', []))]))
PY
while IFS='|' read -r name input frames args sdk calls; do
  echo "reach: tour $name"
  sdk_args=()
  if [ -n "$sdk" ]; then
    sdk_args=(-DSDK_SERVER="$build/bin/movra-sdkserver" -DSDK_KEYS="$build/sdk" -DSDK_TOOL="$build/bin/movra-sdk"
              "-DSDK_CALLS=$calls")
  fi
  (cd "$root" && cmake -DPLAYER="$player" -DDATA="$data" -DINPUT="${input:+$root/$input}" -DOUT="$runs/tour-$name" \
    -DFRAMES="$frames" -DSHOTS= "-DARGS=$args" "${sdk_args[@]}" -P "$root/cmake/RunDemoTour.cmake" \
    >"$runs/tour-$name.out" 2>&1) || echo "reach: tour $name failed (see $runs/tour-$name.out)"
done <"$runs/tours.txt"
echo "reach: play-through"
BUILD_DIR="$build" PLAY_THROUGH_NO_BUILD=1 PLAY_THROUGH_OUT="$runs/play-through" "$root/scripts/play-through.sh" \
  >"$runs/play-through.out" 2>&1 || echo "reach: the play-through failed (see $runs/play-through.out)"

echo "reach: reading the counts"
# From inside the build folder, so that gcov's own files stay there; the build folder's own
# sources (CMake's compiler checks) are not the project's.
(cd "$build" && gcovr --root "$root" --json-summary "$build/reach.json" --filter "$root/" --exclude "$root/tests/" \
  --exclude "$root/tools/" --exclude "$root/bench/" --exclude "$build/" \
  --gcov-ignore-parse-errors -j "$jobs" "$build" >"$build/reach-gcovr.txt" 2>&1)
python3 - "$build/reach.json" <<'PY' | tee "$build/reach.txt"
import json, sys
summary = json.load(open(sys.argv[1]))
libraries = {}
for entry in summary['files']:
    parts = entry['filename'].split('/')
    folder = '/'.join(parts[:2]) if len(parts) > 2 else parts[0]
    total, run = libraries.get(folder, (0, 0))
    libraries[folder] = (total + entry['function_total'], run + entry['function_covered'])
all_total = sum(t for t, _ in libraries.values())
all_run = sum(r for _, r in libraries.values())
print('| library folder | functions | run | share |')
print('|---|---:|---:|---:|')
for folder in sorted(libraries):
    total, run = libraries[folder]
    if total:
        print(f'| {folder} | {total} | {run} | {100.0 * run / total:.1f}% |')
print(f'| all | {all_total} | {all_run} | {100.0 * all_run / max(all_total, 1):.1f}% |')
PY
