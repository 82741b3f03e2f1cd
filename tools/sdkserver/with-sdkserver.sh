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
# The server prints its port once it listens; a loaded machine may take long to start it
# (python), so the wait ends when it does, when the server ends, or after five minutes.
port=
deadline=$(($(date +%s) + 300))
while [ -z "$port" ]; do
  port=$(sed -n 's/.*127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "with-sdkserver: the SDK server ended before it listened:" >&2
    cat "$log" >&2
    exit 1
  fi
  if [ "$(date +%s)" -ge "$deadline" ]; then
    echo "with-sdkserver: the SDK server printed no port in five minutes:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.01
done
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
