# Reads a CTest log (--output-on-failure) and prints each failed test whose output does not
# show the leak checker's own crash: empty output means every failure was that crash.
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  close_block()
  if ($0 ~ /\*\*\*(Failed|Exception)|Not Run|Timeout/) {
    name = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
    sub(/ .*/, "", name)
    failed = 1
    crashed = 0
  }
  next
}
/^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { close_block(); next }
failed && /LeakSanitizer has encountered a fatal error/ { crashed = 1 }
END { close_block() }
function close_block() {
  if (failed && !crashed)
    print name
  failed = 0
}
