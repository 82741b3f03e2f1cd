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
    script = 0
    script_aborted = 0
    other = ($0 ~ /Not Run|Timeout/)
  }
  next
}
/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { close_block(); next }
failed && /LeakSanitizer has encountered a fatal error/ { crashed = 1 }
# GoogleTest's failures, every other report of the sanitizers (memory errors, leaks found,
# undefined behaviour).
failed && (/\[  FAILED  \]/ || /: Failure$/ || /ERROR: [A-Za-z]+Sanitizer/ || /runtime error:/) { other = 1 }
# A CMake script that failed: only the report that its program was aborted (the status CMake
# gives a process killed by a signal) is explained by the tracer's crash; any other check of
# the script failed in its own right.
failed && /CMake Error/ { script = 1; next }
failed && script == 1 && /Subprocess aborted/ { script_aborted = 1 }
failed && script == 1 { script = 2 }
END { close_block() }
function close_block() {
  if (script && !script_aborted)
    other = 1
  if (failed && (!crashed || other))
    print name
  failed = 0
  script = 0
  script_aborted = 0
}
