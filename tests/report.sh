# The lines every shell test prints for what it checks, and its count, as
# the kit runners print theirs (sourced):
#   report NAME PROBLEMS   "PASS: NAME", or "FAIL: NAME" and the PROBLEMS indented
#   report_summary WHAT    "WHAT: N passed, M failed"; fails when any did
REPORT_PASSED=0 REPORT_FAILED=0
report() {
  if [ -z "$2" ]; then REPORT_PASSED=$((REPORT_PASSED + 1)); echo "PASS: $1"
  else REPORT_FAILED=$((REPORT_FAILED + 1)); echo "FAIL: $1"; sed 's/^/      /' <<<"$2"; fi
}
report_summary() {
  echo "$1: $REPORT_PASSED passed, $REPORT_FAILED failed"
  [ "$REPORT_FAILED" -eq 0 ]
}
