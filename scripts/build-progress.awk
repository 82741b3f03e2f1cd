# Thins ninja's output for a log: of its "[N/M] ..." step lines only every hundredth and the last
# are printed; every other line (a warning, an error, the command that failed) passes unchanged.
#   cmake --build build | awk -f scripts/build-progress.awk
/^\[[0-9]+\/[0-9]+\] / {
  split(substr($1, 2, length($1) - 2), step, "/")
  if (step[1] % 100 == 0 || step[1] == step[2]) {
    print
    fflush()
  }
  next
}
{
  print
  fflush()
}
