#!/usr/bin/env bash
# The demo game from a cold start, in one scripted player run against local servers on free
# ports of 127.0.0.1: lighttpd serving the update (a 1.0.0 to 1.0.1 pack made by patchpack),
# the test login server answering the boot flow's server-list query, the stand-in account SDK
# server (the demo account registered on it first by movra-sdk) and the test game server, which
# the level's scripts log in to (their own game session) and which plays the task scenario of
# task 1001: the task data after the login, the answers to its accept and its hand-in. The
# player plays the Play level headless at a captured
# 30 frames a second, driven by data/demo/input/play-through.txt, its sound to a WAV file.
# Prints one line per step and writes each step's picture (NN.png) into the run's folder,
# <build>/play-through unless --out names another (PLAY_THROUGH_OUT does too, for scripts):
#   scripts/play-through.sh [--out DIR] [--verbose] [--update-server-down | --wrong-token] [-- player arguments]
# --update-server-down leaves the update server out (the boot step must fail and the run stop
# there); --wrong-token gives the player another token than the game server's (the login to
# the game server must be refused). Either way the run exits 1 at the step that failed.
# BUILD_DIR (default build) holds the player, the tools and the demo data; PLAY_THROUGH_NO_BUILD=1
# uses them as built. The build shows a line per tenth of its steps (--verbose: all of them). The run's folder holds log.txt, NN.png, audio.wav, steps.txt and the
# servers' logs; the last line names it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

usage="usage: scripts/play-through.sh [--out DIR] [--verbose] [--update-server-down | --wrong-token] [-- player arguments]"
fault=""
verbose=0
out="${PLAY_THROUGH_OUT:-$build/play-through}"
player_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --out)
      if [ $# -lt 2 ] || [ -z "$2" ]; then
        echo "play-through: --out needs a folder" >&2
        echo "$usage" >&2
        exit 2
      fi
      out="$2"
      shift
      ;;
    --update-server-down) fault=update-down ;;
    --verbose) verbose=1 ;;
    --wrong-token) fault=wrong-token ;;
    --)
      shift
      player_args=("$@")
      break
      ;;
    *)
      echo "$usage" >&2
      exit 2
      ;;
  esac
  shift
done

if [ "${PLAY_THROUGH_NO_BUILD:-0}" != 1 ]; then
  # One line per tenth of the build's steps (warnings and errors whole); every line in
  # <build>/play-through-build.log, --verbose streams them.
  mkdir -p "$build"
  build_log="$build/play-through-build.log"
  filter=(awk -v tenths=play-through -f "$root/scripts/build-progress.awk")
  [ "$verbose" = 1 ] && filter=(cat)
  echo "play-through: setting up and building into $build (every line: $build_log)"
  if ! { "$root/scripts/setup.sh" && BUILD_DIR="$build" "$root/scripts/build.sh" movra-player demo_data \
    movra-testserver patchpack afpack movra-sdk movra-sdkserver-files; } 2>&1 | tee "$build_log" | "${filter[@]}"; then
    echo "play-through: the build failed (see $build_log)" >&2
    exit 1
  fi
fi
player="$build/bin/movra-player"
testserver="$build/bin/movra-testserver"
patchpack="$build/bin/patchpack"
afpack="$build/bin/afpack"
sdktool="$build/bin/movra-sdk"
sdkserver="$build/bin/movra-sdkserver"
sdkkeys="$build/sdk"
lighttpd=/usr/sbin/lighttpd
for need in "$player" "$testserver" "$patchpack" "$afpack" "$sdktool" "$sdkserver" "$lighttpd"; do
  if [ ! -x "$need" ]; then
    echo "play-through: $need is missing (scripts/build.sh and scripts/setup.sh make it)" >&2
    exit 1
  fi
done

mkdir -p "$out"
out="$(cd "$out" && pwd)"
# Only what an earlier run left goes: the folder may hold other files.
for name in www home Data TKSDKBundle.bundle TK3rdLoginBundle.bundle empty 01.png 02.png 03.png 04.png 05.png 06.png 07.png 08.png 09.png log.txt steps.txt player-output.txt \
  sdk-register.txt loginserver.log gameserver.log sdkserver.log lighttpd-error.log lighttpd.conf audio.wav; do
  rm -rf "${out:?}/$name"
done
mkdir -p "$out/www/boot" "$out/www/patch/patches" "$out/home/cache" "$out/home/data" "$out/empty"

# A copy of the demo data with the packaged base packages the patcher starts from (empty: the
# update pack brings the files); the built data folder stays as scripts/run.sh uses it.
data="$out/Data"
cp -r "$build/data/demo/Data" "$data"
# The account SDK's bundles (its screens' layouts and texts, the social platforms' settings)
# sit beside the data folder, as in the application's bundle.
cp -r "$build/data/demo/TKSDKBundle.bundle" "$build/data/demo/TK3rdLoginBundle.bundle" "$out/"
mkdir -p "$data/Raw/packages/package"
for name in 3rd arts automove buildings configs data lua maps models scenes scripts shaders skybox terrain \
  textures sound surfaces; do
  "$afpack" --key 0 create "$data/Raw/packages/package/$name.png" "$out/empty" >/dev/null
done

pids=()
stop_servers() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_servers EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Waits for a server's "... 127.0.0.1:PORT" line in its log; prints the port.
port_from_log() {
  local log="$1" pattern="$2" port=""
  for _ in $(seq 1 400); do
    port="$(sed -n "s/$pattern/\\1/p" "$log" 2>/dev/null | head -n 1)"
    [ -n "$port" ] && break
    sleep 0.025
  done
  printf '%s' "$port"
}

# The update server's files: the entry text, the version list and the pack it names.
printf 'Welcome to the demo world\nThe servers are local.\n' >"$out/www/boot/entry.txt"
printf 'return "patched 1.0.1"\n' >"$out/www/patch-content.lua"
pack="$out/www/patch/patches/PELAN-1.0.0-1.0.1.7z"
"$patchpack" pack "$pack" --header "# 1.0.0 1.0.1 demo 0" --add "lua/boot_patch.lua=$out/www/patch-content.lua" >/dev/null
md5="$("$patchpack" md5 "$pack")"
printf 'Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 %s 1\n' "$md5" >"$out/www/patch/version.txt"

web_port=""
if [ "$fault" = update-down ]; then
  # A port nobody listens on: the update server is down.
  web_port="$(free_port)"
else
  for _ in 1 2 3 4 5; do
    port="$(free_port)"
    cat >"$out/lighttpd.conf" <<EOF
server.document-root = "$out/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$out/lighttpd-error.log"
mimetype.assign = ("" => "application/octet-stream")
EOF
    "$lighttpd" -D -f "$out/lighttpd.conf" &
    pid=$!
    for _ in $(seq 1 100); do
      if accepts "$port"; then
        web_port="$port"
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ -n "$web_port" ]; then
      pids+=("$pid")
      break
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -z "$web_port" ]; then
    echo "play-through: lighttpd did not start (see $out/lighttpd-error.log)" >&2
    exit 1
  fi
fi
web="http://127.0.0.1:$web_port"

# The server list the login server hands out: the client's group, version 3 as installed
# below, its entry text and the patcher's addresses on the update server.
group="demo-client-1"
list="<list><$group number=\"3\" version=\"3\" required=\"1\" app=\"1.0.0\">"
list+="<build code=\"3.0\" date=\"2026-12-28\"/><update kind=\"page\" url=\"$web/boot/client.html\"/>"
list+="<optional url=\"$web/boot/entry.txt\"/><notice shown=\"false\" text=\"\"/>"
list+="<servers host=\"127.0.0.1\" port=\"$web_port\" patch_ext=\".7z\" patch_name=\"demo\""
list+=" patch_url=\"$web/patch/\" patch_list_url=\"$web/patch/\"/></$group></list>"

listening='^movra-testserver listening on 127\.0\.0\.1:\([0-9]*\)$'
"$testserver" --port 0 --text-query "$list||" >"$out/loginserver.log" 2>&1 &
pids+=("$!")
login_port="$(port_from_log "$out/loginserver.log" "$listening")"
if [ -z "$login_port" ]; then
  echo "play-through: the login server did not start (see $out/loginserver.log)" >&2
  exit 1
fi

# The game server checks the demo account's token, which a real login server hands out: a new
# one for every run, given to both through the environment, never on a command line.
token="$(python3 -c 'import secrets; print(secrets.token_hex(16))')"
player_token="$token"
if [ "$fault" = wrong-token ]; then
  player_token="$(python3 -c 'import secrets; print(secrets.token_hex(16))')"
fi
MOVRA_DEMO_TOKEN="$token" "$testserver" --port 0 --tasks 1001 >"$out/gameserver.log" 2>&1 &
pids+=("$!")
game_port="$(port_from_log "$out/gameserver.log" "$listening")"
if [ -z "$game_port" ]; then
  echo "play-through: the game server did not start (see $out/gameserver.log)" >&2
  exit 1
fi

# The device speaks English, as the game's own texts do: the account SDK words its screens in
# the device's language and the pictures do not depend on the user's locale.
player_home=(env --unset=XDG_CONFIG_HOME --unset=XDG_STATE_HOME "XDG_DATA_HOME=$out/home/data"
  "XDG_CACHE_HOME=$out/home/cache" LANGUAGE=en)

# The account SDK's stand-in server, and the demo account registered on it (in the player's
# user folders, so the SDK finds it stored), with a password made for this run.
"$sdkserver" --port 0 --keys "$sdkkeys" >"$out/sdkserver.log" 2>&1 &
pids+=("$!")
sdk_port="$(port_from_log "$out/sdkserver.log" '.*127\.0\.0\.1:\([0-9][0-9]*\).*')"
if [ -z "$sdk_port" ]; then
  echo "play-through: the SDK server did not start (see $out/sdkserver.log)" >&2
  exit 1
fi
password="$(python3 -c 'import secrets; print(secrets.token_urlsafe(12))')"
if ! "${player_home[@]}" "$sdktool" --server "127.0.0.1:$sdk_port" --keys "$sdkkeys" register demo "$password" \
  >"$out/sdk-register.txt" 2>&1; then
  echo "play-through: registering the demo account failed (see $out/sdk-register.txt)" >&2
  exit 1
fi

# The data root's config/ comes before the data folder's: the launch options without
# skip_patch, the sections with these ports, the installed version 3 and the client's packaged
# version 1.0.0, which the patch takes to 1.0.1.
config="$out/home/cache/movra/config"
mkdir -p "$config/packages"
printf '{\n  "log_threshold": 3\n}\n' >"$config/launch.json"
cat >"$config/client_sections.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<sections>
  <demo>
    <servers host="127.0.0.1" port="$web_port"/>
    <login host="127.0.0.1" port="$login_port"/>
    <serverlist kind="http" url="$web/boot/servers.xml"/>
  </demo>
</sections>
EOF
cat >"$config/data_version.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<data version="3">
  <build code="3.0" date="2026-12-28"/>
</data>
EOF
printf '<?xml version="1.0" encoding="UTF-8"?>\n<client version="1.0.0"/>\n' >"$config/packages/client_version.xml"
# Without skip_patch the game opens its packages from the data root, where an installed client
# keeps them: the demo's packages as built, empty ones (key set 7) for the rest.
installed="$out/home/cache/movra"
for name in lua configs tables tasks maps models effects sounds music textures icons ui fonts shaders scenes \
  animations localization; do
  if [ -f "$data/Raw/packages/$name.pck" ]; then
    cp "$data/Raw/packages/$name.pck" "$installed/"
  else
    "$afpack" --key 7 create "$installed/$name.pck" "$out/empty" >/dev/null
  fi
done

# The task pack (built by taskpack) where the task module reads it: data/tasks.data beside the
# installed packages.
mkdir -p "$installed/data"
cp "$data/Raw/data/tasks.data" "$data/Raw/data/tasks.data1" "$installed/data/"

# The steps' pictures: the frame of each (the input file's taps are placed between them).
shots=(160 290 375 475 580 665 760 865)
frames=875
# A run meant to fail stops once its step is past: the boot's error box shows within seconds,
# the refused token at the login.
case "$fault" in
  update-down) frames=300 ;;
  wrong-token) frames=420 ;;
esac
shot_args=()
for k in "${!shots[@]}"; do
  [ "${shots[$k]}" -lt "$frames" ] || continue
  shot_args+=(--screenshot-at "${shots[$k]}:$out/$(printf '%02d' $((k + 1))).png")
done

status=0
"${player_home[@]}" MOVRA_DEMO_TOKEN="$player_token" MOVRA_SCRIPT_SESSION=1 MOVRA_AUDIO_OUTPUT="$out/audio.wav" \
  "$player" --data "$data" --headless --level Play --capture-framerate 30 --frames "$frames" \
  --input "$root/data/demo/input/play-through.txt" --log "$out/log.txt" \
  --server "127.0.0.1:$game_port" --sdk-server "127.0.0.1:$sdk_port" \
  "${shot_args[@]}" "${player_args[@]}" >"$out/player-output.txt" 2>&1 || status=$?

# The steps in order: each is its log line (the text from where the line starts); the first
# missing one is the step that failed, with the log's own account of why.
found_line() {
  awk -v l="$1" '(i = index($0, l)) { print substr($0, i); exit }' "$out/log.txt" 2>/dev/null || true
}
step() {
  local name="$1" line="$2" why="$3" found
  found="$(found_line "$line")"
  if [ -z "$found" ]; then
    local reason
    reason="$(found_line "play-through: failed $name")"
    [ -n "$reason" ] && why="${reason#"play-through: failed $name: "}"
    echo "play-through: step $name failed: $why" | tee -a "$out/steps.txt" >&2
    echo "play-through: log $out/log.txt, the pictures taken in $out" >&2
    exit 1
  fi
  echo "$found" | tee -a "$out/steps.txt"
}

: >"$out/steps.txt"
# A boot that cannot finish leaves its prompt open: the last one drawn says why.
boot_failure="$(awk '(i = index($0, "boot: box drawn: ")) { last = substr($0, i + 17) } END { print last }' \
  "$out/log.txt" 2>/dev/null || true)"
step boot "boot: patch done 1.0.1 (result 0)" "${boot_failure:-the patch did not finish}"
step login "login: account demo" "no login line"
step net "net: logged in" "no logged-in line"
step world "world: entered" "no entered line"
step walk "walk: arrived" "the Hero did not reach the giver"
step task "task: accepted 1001" "the giver's task was not accepted"
step task "task: goal 1001 3/3" "the Hero did not take the task's three items"
step task "task: handed in 1001" "the task was not handed in"
if [ "$status" != 0 ]; then
  echo "play-through: the player exited with $status (see $out/player-output.txt)" | tee -a "$out/steps.txt" >&2
  exit 1
fi
# The run's log in numbers: its errors, assertions and warnings are the lines so marked.
marked() { grep -c "^$1: " "$out/log.txt" 2>/dev/null || true; }
echo "play-through: $frames frames; the log has $(marked error) errors, $(marked assert) assertions and" \
  "$(marked warning) warnings"
echo "play-through: done" | tee -a "$out/steps.txt"
echo "play-through: pictures $out/01.png to $(printf '%02d' "${#shots[@]}").png, log $out/log.txt"
