#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
#
#   scripts/test.sh              BUILD_TYPE (Release by default; Debug, RelWithDebInfo) into
#                                BUILD_DIR (build/ for Release, build-<type>/ otherwise)
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer, halting on the
#                                first error, into build-sanitize/: the whole suite (with the
#                                replay of every fuzz corpus and the demo player's runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

type="${BUILD_TYPE:-Release}"
case "$type" in
  Debug|RelWithDebInfo|Release) ;;
  *) echo "test: BUILD_TYPE must be Debug, RelWithDebInfo or Release (not $type)" >&2; exit 2 ;;
esac
jobs="${BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
# One unity batch per target: these builds start from scratch, and fewer, larger files parse
# the shared headers fewer times (interactive builds keep CMake's smaller default batches).
# Unit suites run as sharded whole programs (MOVRA_TEST_PROGRAMS): thousands of process starts
# fewer; interactive builds keep one CTest test per GoogleTest test.
unity="${MOVRA_UNITY_BATCH:-0}"

"$root/scripts/setup.sh"

if [ "$sanitize" = 1 ]; then
  build="${BUILD_DIR:-$root/build-sanitize}"
  # Built with clang: its UndefinedBehaviorSanitizer also checks that every call through a
  # function pointer reaches a function of the pointer's own type (function) and that no
  # pointer arithmetic wraps or starts from null (pointer-overflow), which GCC's does not.
  # Memory accesses call AddressSanitizer's checks instead of inlining them: the same checks,
  # less compile time for the unoptimised instrumented code, a few percent more run time.
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O0"
  flags="$flags -mllvm -asan-instrumentation-with-call-threshold=0"
  # The suites' own code (GoogleTest's expansions, fixtures) keeps AddressSanitizer but leaves
  # out UndefinedBehaviorSanitizer, which multiplies its compile time, and its line tables (a
  # failed expectation names its own file and line; reports still name the test's
  # functions); the code under test keeps every check of both and its lines.
  # The project's libraries are shared here: every instrumented program would otherwise carry
  # its own copy of each library it uses (some 16 GB of programs in all, a full disk on a
  # small machine); shared, the build stays small and links in a fraction of the time. The
  # sanitizers' run time is linked into each program (clang's default), which the libraries
  # resolve against.
  # Programs link at fixed addresses (-no-pie): instrumented code holds millions of pointers in
  # writable data that a position-independent program relocates, page by page, at every start;
  # each of the thousands of test processes and player runs starts sooner and links faster.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -no-pie -Qunused-arguments" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined -Qunused-arguments" \
    -DMOVRA_TEST_OPT="-O0;-g0;-fno-sanitize=undefined" -DMOVRA_BUILD_BENCH=OFF -DMOVRA_WERROR=OFF \
    -DMOVRA_UNITY_BATCH="$unity" -DMOVRA_TEST_PROGRAMS=ON -DMOVRA_SHARED_LIBS=ON >/dev/null
  # Warnings are errors in the other builds (GCC's); clang's own set stays warnings here, as
  # in the compile check (scripts/fuzz.sh --check).
  # Halt on the first report of either sanitizer; leaks are errors too.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
else
  if [ -n "${BUILD_DIR:-}" ]; then
    build="$BUILD_DIR"
  elif [ "$type" = Release ]; then
    build="$root/build"
  else
    build="$root/build-$(printf '%s' "$type" | tr '[:upper:]' '[:lower:]')"
  fi
  # Benchmarks are built unless MOVRA_BUILD_BENCH=OFF (CI leaves them out: it never runs them).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DMOVRA_BUILD_BENCH="${MOVRA_BUILD_BENCH:-ON}" \
    -DMOVRA_UNITY_BATCH="$unity" -DMOVRA_TEST_PROGRAMS=ON >/dev/null
fi

# A terminal shows ninja's own status line; a log gets one line per hundred steps.
if [ -t 1 ]; then
  cmake --build "$build" -j"$jobs"
else
  cmake --build "$build" -j"$jobs" | awk -f "$root/scripts/build-progress.awk"
fi
cd "$build"
# CTest keeps every processor busy with tests; Mesa's software rasteriser renders in the
# calling thread instead of starting threads of its own that would only compete with them
# (the same pixels, a fifth less CPU per frame).
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# Mesa's shader cache of this build (the suites' own tests get the same folder from CTest),
# emptied first so that every shader is compiled once in each run: most of a short player
# run's time is the compilation of the demo's shaders into machine code.
export MESA_SHADER_CACHE_DIR="$PWD/mesa-shader-cache"
rm -rf "$MESA_SHADER_CACHE_DIR"
# MOVRA_SHADER_CACHE_FROM: another build's cache of the same run (CI's Release phase for its
# sanitizer phase): the same shaders on the same driver, compiled once for both.
if [ -n "${MOVRA_SHADER_CACHE_FROM:-}" ] && [ -d "$MOVRA_SHADER_CACHE_FROM" ]; then
  cp -a "$MOVRA_SHADER_CACHE_FROM" "$MESA_SHADER_CACHE_DIR"
fi
# The tests the sanitizer suite leaves to the other builds, as CTest expressions: skip (the
# tests) and setups (the fixtures that only they need).
sanitizer_leaves_out() {
  # The suites that start the player over and over to check its command line, its failures,
  # its stand-ins, the examples of the README and docs/ and the data builder's refusals, the check of what the
  # tours made (it reads every tour), and the HUD and GUI tours with the
  # suites that read them, run the same code as scripts/run.sh's tour and
  # the World level, which stay here (the UI code has its unit suites here too); they run in
  # the other builds (MOVRA_SANITIZE_ALL=1 runs them here too). Each instrumented player start
  # costs seconds, and CI has two cores.
  tours='ui-tour|gui-tap'
  suites='Readme|PlayerRunTest|MovraPlayerProcess|ProctexCacheRun|DemoDataBuilderTest|PlayerStandIns|DemoReach'
  suites="$suites"'|DemoButtonTour|DemoDragTour|DemoLayoutTour|DemoLuaUiTour|DemoScrollTour'
  suites="$suites"'|DemoGuiPlayer|GUITracePlayer|DemoChoiceTour|DemoEventTour|DemoTweens|DemoXUI|DemoXUIText'
  # World's golden run plays the whole level (audio, physics, particles, tweens, the dancer,
  # the game's Lua) under both sanitizers; the runs that read other outputs of the same level
  # (its WAV, its physics and particle reports, the dancer's trace, a second run to compare),
  # its tapped tour, its class-count tour, the network peer's run and the SDK guest's tour (the
  # SDK's suites run here) stay in the other builds.
  tours="$tours"'|sdk-guest|world'
  suites="$suites"'|SdkPlayerRun|WorldTour|WorldRunLog|WorldDancer'
  suites="$suites"'|WorldAudio|WorldPhysics|WorldTweens|WorldParticleCollisions|NetPeerPlayerRun'
  cases='WorldLevel[.](TheFountainRepeats|TheSmokeDrifts)'
  # The engine UI, browser, native views and movie tours with the suites that read them, and the
  # data builder's suites (each case starts the builder, which loads the engine, to refuse one
  # line): the first level's own tour stays here, the UI code's and the builder's kinds' unit
  # suites too.
  tours="$tours"'|engine-ui-tour|browser-tour|views-tour|movie-tour'
  suites="$suites"'|DemoEngineUI|DemoEngineUIMembers|DemoEngineSelectables|LogoTap|BrowserTour|ViewsTour|MovieTour'
  suites="$suites"'|DemoData[A-Za-z]+'
  # The boot flow plays instrumented in the play-through's whole run (the update from the
  # local server, the hand-over to the scripts); the boot demo's rows and the drawn loading
  # view's run the same flow against other answers and for its pictures.
  suites="$suites"'|BootDemo|BootLoadingView'
  # Older single-feature player starts whose code scripts/run.sh's run, World's golden run and
  # the play-through play instrumented: the HUD notice's tapped link, the refused stale bundle,
  # the language kept over a restart.
  suites="$suites"'|DemoHudNotice|StaleScriptBundle|DemoUIPlayer'
  # Two scripted-input player starts (traced and untraced) whose input path the play-through's
  # input script drives instrumented; the start that ends while the driver loads stays here.
  cases="$cases"'|InputPlayerTest[.](WithoutTraceNothingIsPrinted|ScriptedTouchesReachTheScriptsView)'
  # The account SDK's login and registration tours, the map tour, the purchase run that reads
  # the guest's tour and the hardware report's player starts (the screens', the map's, the
  # store's and the report's unit suites run here); the play-through's whole run stays, its two
  # failing starts run in the other builds.
  tours="$tours"'|sdk-tour|sdk-register-tour|map-tour'
  suites="$suites"'|SdkTour|SdkRegisterTour|MapTour|StorePlayerRun|HardwareStatsPlayer'
  cases="$cases"'|PlayThrough[.](WithTheUpdateServerDown|AGameServerRefusing)'
  # CTest's expressions take at most ten groups (one more and nothing matches): the names are
  # gathered into a few.
  skip="^(Readme/|Table/PlayerFailureTest|demo_tour_($tours)\$|($suites)[.]|$cases)"
  # A suite that reads several tours names them as one fixture (the shell's suite: the first
  # level's tours): CTest would add the tours left out back as its set-up. Tours run here only
  # when chosen (the label); a suite that reads a tour left out is left out with it.
  setups='^demo_tours?_'
}

if [ "$sanitize" = 1 ]; then
  # The leak checker's own tracer thread has crashed (rarely, at a process's exit, in the
  # sanitizer's run time rather than the program): a failed test whose every report is that
  # crash runs once more; any other failure fails the suite as it stands.
  sanitized_ctest() {
    local log="$build/ctest-sanitize.log"
    if ctest "$@" 2>&1 | tee "$log"; then
      return 0
    fi
    # The tests the leak checker's own crash stopped run again, up to three times, as long as
    # that crash is all that failed (it strikes the same program's exit now and then under load):
    # a test that also failed in its own right fails the suite as it stands.
    local others attempt
    for attempt in 1 2 3; do
      others=$(awk -f "$root/scripts/lsan-crashes.awk" "$log")
      if [ -n "$others" ]; then
        echo "test: failed:" $others
        return 1
      fi
      if ! grep -q 'LeakSanitizer has encountered a fatal error' "$log"; then
        return 1
      fi
      echo "test: the leak checker itself crashed; running the tests it stopped once more ($attempt of 3)"
      if ctest "$@" --rerun-failed 2>&1 | tee "$log"; then
        return 0
      fi
    done
    return 1
  }
  # Suites labelled "world" load whole worlds whose objects live until the process exits, and
  # "driver" ones unload the graphics driver with memory it kept: checked for memory errors
  # and undefined behaviour, without leak checking.
  sanitized_ctest --output-on-failure -j"$jobs" --timeout "${TEST_TIMEOUT:-600}" -LE 'world|driver'
  sanitizer_leaves_out
  if [ "${MOVRA_SANITIZE_ALL:-0}" = 1 ]; then
    skip='^$'
    setups='^$'
  fi
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure -j"$jobs" --timeout "${TEST_TIMEOUT:-600}" -L 'world|driver' -E "$skip" -FS "$setups"
elif [ "${MOVRA_UNSANITIZED_ONLY:-0}" = 1 ]; then
  # Only what the sanitizer suite leaves out (CI on few processors, whose sanitizer phase runs
  # every other test under both checks).
  sanitizer_leaves_out
  ctest --output-on-failure -j"$jobs" --timeout "${TEST_TIMEOUT:-600}" -L 'world|driver' -R "$skip"
else
  ctest --output-on-failure -j"$jobs" --timeout "${TEST_TIMEOUT:-600}"
fi

if [ "$sanitize" = 1 ]; then
  # The demo player came through as well: scripts/run.sh's run is the suite's fixture
  # demo_tour_demo, played under both sanitizers without leak checking (the player ends
  # through exit() with its shell objects still referenced).
  echo "test: sanitizer suite and demo player clean"
fi
