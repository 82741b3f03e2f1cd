# Reads a CTest log (--output-on-failure) and prints each failed test that is not merely a
# crash of the leak checker's own tracer: empty output means every failure was that crash
# and nothing else. A test whose output shows the crash beside a failure of its own (a failed
# expectation, another sanitizer report, a CMake script's error) is printed: a second run
# must not hide that failure.
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  close_block()
  if ($0 ~ /\*\*\*(Failed|Exception)|Not Run|Timeout/) {
    name = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
    sub(/ .*/, "", name)
    failed = 1
    crashed = 0
    other = ($0 ~ /Not Run|Timeout/)
  }
  next
}
/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { close_block(); next }
failed && /LeakSanitizer has encountered a fatal error/ { crashed = 1 }
# GoogleTest's failures, every other report of the sanitizers (memory errors, leaks found,
# undefined behaviour), and a failed CMake script.
failed && (/\[  FAILED  \]/ || /: Failure$/ || /ERROR: [A-Za-z]+Sanitizer/ || /runtime error:/ || /CMake Error/) { other = 1 }
END { close_block() }
function close_block() {
  if (failed && (!crashed || other))
    print name
  failed = 0
}
