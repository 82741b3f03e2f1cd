#!/usr/bin/env bash
# Installs what is missing, builds the player and the demo data (the player_run target:
# no test or benchmark programs) and runs the player headless on the demo data for 300
# frames at a captured 30 frames per second (game time steps 1/30 s per frame, so the frame
# is the same on every run), its user folders in a fresh <build>/run-home; the last frame is
# written to <build>/screenshot.png.
#   scripts/run.sh [--verbose] [-- player arguments]
# The console shows the build's progress, then the run's: each level loaded, each error and
# assertion as it comes, a line per 100 frames played, and a summary of frames, errors,
# warnings and the picture. The whole
# console (the build's lines and the engine's log) goes to <build>/run.log; --verbose streams
# it as it is written. Arguments after "--" go to the player (a later option wins, so
# "-- --frames 0" runs until the process is stopped, "-- --window" shows a window).
# Exits with the build's status if it fails, else with the player's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

usage="usage: scripts/run.sh [--verbose] [-- player arguments]"
verbose=0
player_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --verbose) verbose=1 ;;
    --)
      shift
      player_args=("$@")
      break
      ;;
    *)
      echo "run: unknown argument $1" >&2
      echo "$usage" >&2
      exit 2
      ;;
  esac
  shift
done

mkdir -p "$build"
log="$build/run.log"
: >"$log"
# Paths in the console are named from the project's root, as the engine's log names them.
shown() { case "$1" in "$root"/*) printf '%s' "${1#"$root"/}" ;; *) printf '%s' "$1" ;; esac; }

# The build: ninja's step lines become one line per tenth of the steps; a warning, an error
# and the command that failed pass whole.
build_console() {
  if [ "$verbose" = 1 ]; then
    cat
  else
    awk -v tenths=run -f "$root/scripts/build-progress.awk"
  fi
}

echo "run: setting up and building into $(shown "$build") (the whole console: $(shown "$log"))"
build_status=0
{ "$root/scripts/setup.sh" && BUILD_DIR="$build" "$root/scripts/build.sh" player_run; } 2>&1 | tee -a "$log" |
  build_console || build_status=$?
if [ "$build_status" = 0 ] && [ ! -x "$build/bin/movra-player" ]; then
  build_status=1
fi
if [ "$build_status" != 0 ]; then
  echo "run: the build failed (its lines above; all of them in $(shown "$log"))" >&2
  exit "$build_status"
fi
echo "run: built $(shown "$build/bin/movra-player") and $(shown "$build/data/demo/Data")"

rm -f "$build/screenshot.png"
# The run's user folders (saved choices such as the demo's language, caches) start empty under
# the build folder on every run, as the golden image's run does: a home folder that other runs
# used may hold another choice and show another frame.
run_home="$build/run-home"
rm -rf "$run_home"

# The frame count the player is given last.
frames=300
for ((k = 0; k < ${#player_args[@]}; k++)); do
  case "${player_args[$k]}" in
    --frames) frames="${player_args[$((k + 1))]:-$frames}" ;;
    --frames=*) frames="${player_args[$k]#--frames=}" ;;
  esac
done

# The run: the engine's log is kept whole in the log file; the console shows the engine's
# start, the game's scripts as they load, each error and assertion, the player's progress line
# every 100 frames (but the last frame's: the end says it), the end, and counts the warnings.
run_console() {
  if [ "$verbose" = 1 ]; then
    cat
    return
  fi
  awk -v frames="$frames" '
    function flush_message() {
      if (message == "")
        return
      if (kind == "error" || kind == "assert") {
        printf "run: %s: %s\n", kind, message
        fflush()
      }
      message = ""
    }
    /^(error|assert|warning): / {
      flush_message()
      kind = substr($0, 1, index($0, ":") - 1)
      count[kind]++
      message = substr($0, length(kind) + 3)
      sub(/ \(Filename: .*$/, "", message)
      next
    }
    /^-> applicationDidFinishLaunching\(\)/ { flush_message(); print "run: the engine started, the first scene loads"; fflush(); next }
    /^\[Lua\] [a-z]+: main module loaded/ { flush_message(); print "run: the game'"'"'s scripts loaded"; fflush(); next }
    /^-> applicationWillTerminate\(\)/ { flush_message(); printf "run: the last frame ran (%s), the player quits\n", frames; fflush(); next }
    /^progress: frame [0-9]+/ {
      flush_message()
      if ($3 != frames) {
        print "run: " substr($0, 11)
        fflush()
      }
      next
    }
    /^movra-player: / { flush_message(); print; fflush(); next }
    { flush_message() }
    END {
      flush_message()
      printf "run: %d errors, %d assertions, %d warnings (log lines starting error:, assert:, warning:)\n",
             count["error"], count["assert"], count["warning"]
    }'
}

echo "run: playing $frames frames of the demo headless (user folders in $(shown "$run_home"))"
status=0
start=$SECONDS
echo "---- the player's console" >>"$log"
# No one taps Done on the media scene's recording preview in a headless run: it closes as
# soon as it is shown, as in the golden image's run (MOVRA_REPLAY_PREVIEW=keep leaves it up).
# The player's own log form marks errors, assertions and warnings ("--log"); standard output
# and standard error come after it in the same file.
if [ "$verbose" = 1 ]; then
  XDG_DATA_HOME="$run_home/data" XDG_CACHE_HOME="$run_home/cache" \
    MOVRA_REPLAY_PREVIEW="${MOVRA_REPLAY_PREVIEW:-done}" \
    "$build/bin/movra-player" --data "$build/data/demo/Data" --headless --frames 300 --capture-framerate 30 \
    --progress 100 --screenshot "$build/screenshot.png" "${player_args[@]}" 2>&1 | tee -a "$log" || status=$?
else
  engine_log="$build/run-engine.log"
  : >"$engine_log"
  XDG_DATA_HOME="$run_home/data" XDG_CACHE_HOME="$run_home/cache" \
    MOVRA_REPLAY_PREVIEW="${MOVRA_REPLAY_PREVIEW:-done}" \
    "$build/bin/movra-player" --data "$build/data/demo/Data" --headless --frames 300 --capture-framerate 30 \
    --progress 100 --log "$engine_log" --screenshot "$build/screenshot.png" "${player_args[@]}" \
    >"$build/run-player.txt" 2>&1 &
  pid=$!
  # The log as the player writes it; tail ends with the player.
  tail -n +1 -s 0.2 --pid="$pid" -f "$engine_log" | run_console &
  console=$!
  wait "$pid" || status=$?
  wait "$console" || true
  cat "$engine_log" >>"$log"
  # What the player printed outside its log: its own lines on standard error.
  if [ -s "$build/run-player.txt" ]; then
    echo "---- the player's standard output and error" >>"$log"
    cat "$build/run-player.txt" >>"$log"
    grep '^movra-player: ' "$build/run-player.txt" || true
  fi
  rm -f "$engine_log" "$build/run-player.txt"
fi

seconds=$((SECONDS - start))
summary="run: player exited with status $status after ${seconds} s"
if [ "$status" = 0 ]; then
  summary="run: done: $frames frames in ${seconds} s"
fi
if [ -f "$build/screenshot.png" ]; then
  summary+="; the last frame: $(shown "$build/screenshot.png")"
fi
echo "$summary; the whole console: $(shown "$log")" | tee -a "$log"
if [ -f "$build/screenshot.png" ]; then
  echo "screenshot: $build/screenshot.png"
fi
exit "$status"
