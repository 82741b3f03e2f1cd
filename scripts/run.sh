#!/usr/bin/env bash
# Installs what is missing, builds the player and the demo data (the player_run target:
# no test or benchmark programs) and runs the player headless on the demo data for 300
# frames at a captured 30 frames per second (game time steps 1/30 s per frame, so the frame
# is the same on every run), its user folders in a fresh <build>/run-home; the last frame is
# written to <build>/screenshot.png. Arguments after "--" go to
# the player (a later option wins, so "-- --frames 0" runs until the process is stopped,
# "-- --window" shows a window).
# Exits with the player's status.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

player_args=()
if [ $# -gt 0 ]; then
  if [ "$1" != "--" ]; then
    echo "usage: scripts/run.sh [-- player arguments]" >&2
    exit 2
  fi
  shift
  player_args=("$@")
fi

"$root/scripts/setup.sh"
BUILD_DIR="$build" "$root/scripts/build.sh" player_run
rm -f "$build/screenshot.png"
# The run's user folders (saved choices such as the demo's language, caches) start empty under
# the build folder on every run, as the golden image's run does: a home folder that other runs
# used may hold another choice and show another frame.
run_home="$build/run-home"
rm -rf "$run_home"
status=0
# No one taps Done on the media scene's recording preview in a headless run: it closes as
# soon as it is shown, as in the golden image's run (MOVRA_REPLAY_PREVIEW=keep leaves it up).
XDG_DATA_HOME="$run_home/data" XDG_CACHE_HOME="$run_home/cache" MOVRA_REPLAY_PREVIEW="${MOVRA_REPLAY_PREVIEW:-done}" \
  "$build/bin/movra-player" --data "$build/data/demo/Data" --headless --frames 300 --capture-framerate 30 \
  --screenshot "$build/screenshot.png" "${player_args[@]}" || status=$?
if [ -f "$build/screenshot.png" ]; then
  echo "screenshot: $build/screenshot.png"
fi
exit "$status"
