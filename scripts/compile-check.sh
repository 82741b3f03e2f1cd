#!/usr/bin/env bash
# Compiler launcher of scripts/fuzz.sh --check: the compiler parses and checks the file without
# generating code (-fsyntax-only; the dependency file is still written), and the object the
# command names is left empty so that the libraries' archives still form.
out=""
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out="$arg"
  prev="$arg"
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then
  : > "$out"
fi
