#!/usr/bin/env bash
# Runs the boot flow against local servers: the test login server answering the server-list
# query and lighttpd serving the entry text, the patcher's version list and one update pack
# (1.0.0 to 1.0.1), both on free ports of 127.0.0.1. Writes the data root's config/ without
# skip_patch, runs the player on the World level and prints the boot flow's lines.
# "boot: connected" means the login server's query connection answered (its 7101 texts, the
# server list first, arrived); the flow needs no account and no game-session login.
#   scripts/boot-demo.sh [--login primary|alternate|none] [--frames N] [--pack] [-- player arguments]
# --login picks the login servers of the client's configuration: primary (the default) the test
# login server, alternate a primary that never answers (a port nobody listens on) with the test
# login server as its alternate, none no login server (port 0), so the flow downloads the list;
# --frames the player's frame count (default 240; the taps go on until 20 frames before the
# end); --pack leaves a downloaded content pack "extras" (its file lua/extras_pack.lua says
# return "extras pack") for the patch run to install.
# BUILD_DIR (default build) holds the player, the tools and the demo data; BOOT_DEMO_NO_BUILD=1
# uses them as built; BOOT_DEMO_TAP moves the scripted taps (see below); BOOT_DEMO_OUT names the run's folder (log.txt, www/, home/, a copy of the
# demo data) instead of a new temporary one; BOOT_DEMO_SERVER_LIST replaces the server list the
# login server hands out (a table row of the boot flow: an unusable list, for one; "@WEB@" in it
# stands for the web server's address; the list is also served at the client's list address,
# for the flow's download of it). Exits 1 when a boot line is missing (the log's path is printed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

usage() {
  echo "usage: scripts/boot-demo.sh [--login primary|alternate|none] [--frames N] [--pack] [-- player arguments]" >&2
  exit 2
}
player_args=()
login_mode=primary
frames=240
with_pack=0
while [ $# -gt 0 ]; do
  case "$1" in
  --login)
    [ $# -ge 2 ] || usage
    case "$2" in primary | alternate | none) login_mode="$2" ;; *) usage ;; esac
    shift 2
    ;;
  --frames)
    [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 40 ] || usage
    frames="$2"
    shift 2
    ;;
  --pack)
    with_pack=1
    shift
    ;;
  --)
    shift
    player_args=("$@")
    break
    ;;
  *) usage ;;
  esac
done

if [ "${BOOT_DEMO_NO_BUILD:-0}" != 1 ]; then
  "$root/scripts/setup.sh"
  BUILD_DIR="$build" "$root/scripts/build.sh" movra-player demo_data movra-testserver patchpack afpack
fi
player="$build/bin/movra-player"
testserver="$build/bin/movra-testserver"
patchpack="$build/bin/patchpack"
afpack="$build/bin/afpack"
lighttpd=/usr/sbin/lighttpd
for need in "$player" "$testserver" "$patchpack" "$afpack" "$lighttpd"; do
  if [ ! -x "$need" ]; then
    echo "boot-demo: $need is missing (scripts/build.sh and scripts/setup.sh make it)" >&2
    exit 1
  fi
done

out="${BOOT_DEMO_OUT:-}"
if [ -z "$out" ]; then
  out="$(mktemp -d -t movra-boot-demo-XXXXXX)"
fi
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -rf "$out/www" "$out/home" "$out/log.txt" "$out/frame-50.png" "$out/frame-60.png"
mkdir -p "$out/www/boot" "$out/www/patch/patches" "$out/home/cache" "$out/home/data"

# A copy of the demo data with the packaged base packages the patcher starts from (empty:
# the update pack brings the files); the built data folder stays as scripts/run.sh uses it.
data="$out/Data"
rm -rf "$data"
cp -r "$build/data/demo/Data" "$data"
mkdir -p "$data/Raw/packages/package" "$out/empty"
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

# A port nobody listens on right now (lighttpd binds it just after: retried when taken).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The web server's files: the entry text, the version list and the pack it names.
printf 'Welcome to the demo world\nThe servers are local.\n' >"$out/www/boot/entry.txt"
printf 'return "patched 1.0.1"\n' >"$out/www/patch-content.lua"
pack="$out/www/patch/patches/PELAN-1.0.0-1.0.1.7z"
"$patchpack" pack "$pack" --header "# 1.0.0 1.0.1 demo 0" --add "lua/boot_patch.lua=$out/www/patch-content.lua" >/dev/null
md5="$("$patchpack" md5 "$pack")"
printf 'Version:1.0.1/1.0.0\nProject: demo\nPatcher: 1\n1.0.0-1.0.1 %s 1\n' "$md5" >"$out/www/patch/version.txt"

web_port=""
for attempt in 1 2 3 4 5; do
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
  echo "boot-demo: lighttpd did not start (see $out/lighttpd-error.log)" >&2
  exit 1
fi
web="http://127.0.0.1:$web_port"

# The server list the login server hands out: one entry for the client's group (client.xml's
# value), version 3 as installed below, its entry text and the patcher's addresses.
group="demo-client-1"
list="<list><$group number=\"3\" version=\"3\" required=\"1\" app=\"1.0.0\">"
list+="<build code=\"3.0\" date=\"2026-12-28\"/><update kind=\"page\" url=\"$web/boot/client.html\"/>"
list+="<optional url=\"$web/boot/entry.txt\"/><notice shown=\"false\" text=\"\"/>"
list+="<servers host=\"127.0.0.1\" port=\"$web_port\" patch_ext=\".7z\" patch_name=\"demo\""
list+=" patch_url=\"$web/patch/\" patch_list_url=\"$web/patch/\"/></$group></list>"
list="${BOOT_DEMO_SERVER_LIST:-$list}"
list="${list//@WEB@/$web}"
printf '%s' "$list" >"$out/www/boot/servers.xml"

"$testserver" --port 0 --text-query "$list||" >"$out/testserver.log" 2>&1 &
pids+=("$!")
login_port=""
for _ in $(seq 1 200); do
  # The log appears when the background job has opened it, which may be after this first look.
  login_port="$(sed -n 's/^movra-testserver listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out/testserver.log" 2>/dev/null || true)"
  [ -n "$login_port" ] && break
  sleep 0.05
done
if [ -z "$login_port" ]; then
  echo "boot-demo: movra-testserver did not start (see $out/testserver.log)" >&2
  exit 1
fi

# The data root's config/ comes before the data folder's: the launch options without
# skip_patch (and without option_e, which makes the patch run check only), the sections with these ports, the installed version 3 and the client's
# packaged version 1.0.0, which the patch takes to 1.0.1.
player_home=(env --unset=XDG_CONFIG_HOME --unset=XDG_STATE_HOME "XDG_DATA_HOME=$out/home/data"
  "XDG_CACHE_HOME=$out/home/cache")
# The player's data root, Library/Caches under the user folder, links to the caches folder.
config="$out/home/cache/movra/config"
mkdir -p "$config"
printf '{\n  "log_threshold": 3\n}\n' >"$config/launch.json"
case "$login_mode" in
primary) login="<login host=\"127.0.0.1\" port=\"$login_port\"/>" ;;
alternate)
  # Nobody listens on the primary's port: its connection never answers and the flow turns to
  # the alternate after its wait.
  dead_port="$(free_port)"
  login="<login host=\"127.0.0.1\" port=\"$dead_port\" alt_host=\"127.0.0.1\" alt_port=\"$login_port\"/>"
  ;;
*) login="<login host=\"127.0.0.1\" port=\"0\"/>" ;;
esac
packs=""
if [ "$with_pack" = 1 ]; then
  packs="<packs><pack name=\"extras\" code=\"Extras\" url=\"$web/packs/extras.7z\" md5=\"@MD5@\"/></packs>"
fi
cat >"$config/client_sections.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<sections>
  <demo>
    <servers host="127.0.0.1" port="$web_port"/>
    $login
    <serverlist kind="http" url="$web/boot/servers.xml"/>
    $packs
  </demo>
</sections>
EOF
cat >"$config/data_version.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<data version="3">
  <build code="3.0" date="2026-12-28"/>
</data>
EOF

# Without skip_patch the game opens every one of its packages from the data root, where an
# installed client keeps them: the demo's packages as built, empty ones (in the game's package
# key set, 7) for the rest.
installed="$out/home/cache/movra"
for name in lua configs tables tasks maps models effects sounds music textures icons ui fonts shaders scenes \
  animations localization; do
  if [ -f "$data/Raw/packages/$name.pck" ]; then
    cp "$data/Raw/packages/$name.pck" "$installed/"
  else
    "$afpack" --key 7 create "$installed/$name.pck" "$out/empty" >/dev/null
  fi
done
mkdir -p "$config/packages"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<client version="1.0.0"/>\n' >"$config/packages/client_version.xml"

# The content pack as the pack manager leaves a verified download: the file in its packs
# folder and its state "downloaded" (0) in its state file; the patch run installs it.
if [ "$with_pack" = 1 ]; then
  mkdir -p "$out/www/packs" "$installed/content/packs"
  printf 'return "extras pack"\n' >"$out/www/extras-content.lua"
  "$patchpack" pack "$out/www/packs/extras.7z" --header "# extras demo 0" \
    --add "lua/extras_pack.lua=$out/www/extras-content.lua" >/dev/null
  pack_md5="$("$patchpack" md5 "$out/www/packs/extras.7z")"
  sed -i "s/@MD5@/$pack_md5/" "$config/client_sections.xml"
  cp "$out/www/packs/extras.7z" "$installed/content/packs/extras"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<packstates><pack name="extras" state="0"/></packstates>\n' \
    >"$installed/content/pack_states.xml"
fi

# A tap away from the drawn buttons answers the open prompt with its first button, a tap on a
# drawn button is that button's click: the patcher asks before it downloads. A tap every ten
# frames (a tap with no prompt open answers nothing), at BOOT_DEMO_TAP ("X Y" in the main view's
# points; by default in the top band, above the prompts).
tap="${BOOT_DEMO_TAP:-568 40}"
: >"$out/input.txt"
for frame in $(seq 30 10 "$((frames - 20))"); do
  printf '%d touch began 1 %s\n%d touch ended 1 %s\n' "$frame" "$tap" "$((frame + 1))" "$tap" >>"$out/input.txt"
done

status=0
# Frames 50 and 60 show the loading view in the bottom band (frame-50.png, frame-60.png).
"${player_home[@]}" "$player" --data "$data" --headless --level World --capture-framerate 30 --frames "$frames" \
  --input "$out/input.txt" --log "$out/log.txt" --screenshot-at "50:$out/frame-50.png" \
  --screenshot-at "60:$out/frame-60.png" "${player_args[@]}" >"$out/player-output.txt" 2>&1 || status=$?

missing=0
first_line="boot: connected"
[ "$login_mode" = none ] && first_line="boot: server list downloaded"
for line in "$first_line" "boot: server list 3, local 3" "boot: entry text Welcome" \
  "boot: patch done 1.0.1 (result 0)" "demo: NeedsUpdateCheck false"; do
  found="$(awk -v l="$line" '(i = index($0, l)) { print substr($0, i); exit }' "$out/log.txt" 2>/dev/null || true)"
  if [ -n "$found" ]; then
    echo "$found"
  else
    echo "boot-demo: missing \"$line\"" >&2
    missing=1
  fi
done
echo "log: $out/log.txt"
if [ "$status" != 0 ]; then
  echo "boot-demo: the player exited with $status (see $out/player-output.txt)" >&2
  exit "$status"
fi
exit "$missing"
