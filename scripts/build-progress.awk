# Thins ninja's output for a log: of its "[N/M] ..." step lines only every hundredth and the last
# are printed; every other line (a warning, an error, the command that failed) passes unchanged.
#   cmake --build build | awk -f scripts/build-progress.awk
# With -v tenths=PREFIX a step line is printed only where another tenth of the steps is done,
# as "PREFIX: build step N of M" (the scripts' console for a newcomer); of the other lines, what
# came between two step lines passes whole where a line of it tells of a warning, an error or a
# failed command, and so do the set-up's and the build script's own lines; what the build's
# tools print as they work (the demo data's records) stays in the full log.
function flush_block() {
  if (block != "" && failed)
    printf "%s", block
  fflush()
  block = ""
  failed = 0
}
/^\[[0-9]+\/[0-9]+\] / {
  split(substr($1, 2, length($1) - 2), step, "/")
  if (tenths != "") {
    flush_block()
    tenth = int(step[1] * 10 / step[2])
    if (tenth > shown || step[1] == step[2]) {
      shown = tenth
      printf "%s: build step %d of %d\n", tenths, step[1], step[2]
      fflush()
    }
    next
  }
  if (step[1] % 100 == 0 || step[1] == step[2]) {
    print
    fflush()
  }
  next
}
/^ninja: no work to do\.$/ && tenths != "" {
  flush_block()
  printf "%s: the build is up to date\n", tenths
  fflush()
  next
}
tenths != "" && /^(setup|build): / {
  flush_block()
  print
  fflush()
  next
}
tenths != "" {
  block = block $0 "\n"
  if (tolower($0) ~ /warning|error|fail|^e: |stopped/)
    failed = 1
  next
}
{
  print
  fflush()
}
END {
  flush_block()
}
