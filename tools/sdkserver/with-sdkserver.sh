#!/bin/sh
# Runs a program next to the stand-in SDK server: starts the server on a free port, waits for
# it to listen, runs the movra-sdk calls given (each a quoted "CALL ARGS", in the same user
# folders), then the program with "--sdk-server 127.0.0.1:PORT" added, and stops the server.
# The program's status is the script's.
#   with-sdkserver.sh SERVER KEYS TOOL SERVER_LOG "calls:CALL ARGS,CALL ARGS" PROGRAM [ARGS...]
# ("calls:" alone: no calls; the prefix keeps an empty list a word of its own.)
set -u
server=$1 keys=$2 tool=$3 log=$4 calls=${5#calls:}
shift 5
"$server" --port 0 --keys "$keys" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
port=
for _ in $(seq 1 500); do
  port=$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.01
done
if [ -z "$port" ]; then
  echo "with-sdkserver: the SDK server did not start:" >&2
  cat "$log" >&2
  exit 1
fi
old_ifs=$IFS
IFS=','
for call in $calls; do
  IFS=$old_ifs
  # shellcheck disable=SC2086
  "$tool" --server "127.0.0.1:$port" --keys "$keys" $call || { echo "with-sdkserver: movra-sdk $call failed" >&2; exit 1; }
  IFS=','
done
IFS=$old_ifs
"$@" --sdk-server "127.0.0.1:$port"
