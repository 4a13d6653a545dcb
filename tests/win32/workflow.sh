#!/usr/bin/env bash
# The Windows CI workflow (.github/workflows/windows.yml) cannot run here,
# so nothing in it may differ from what does: it must be valid by the
# workflow schema, build as the README does, package with
# scripts/package.sh, and run the one command docs/windows.md gives a
# vendor.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/report.sh
validator=scripts/tools/node_modules/.bin/action-validator
workflow=.github/workflows/windows.yml
if [ ! -x "$validator" ]; then
  echo "no $validator: bash scripts/setup.sh extra"
  [ "${CI:-}" = true ] && exit 1
  echo "skipped"; exit 77
fi
report "valid by the workflow schema" "$("$validator" "$workflow" 2>&1)"
command="$(sed -n 's/^    \(kit_runner\.exe --outcomes .*\)$/\1/p' docs/windows.md | head -1)"
missing=""
for step in "run: cmake --preset win32 && cmake --build --preset win32" \
  "run: bash scripts/package.sh" "${command:-<no command in docs/windows.md>} 2>&1 | Tee-Object"; do
  grep -qF -- "$step" "$workflow" || missing+="no step '$step'"$'\n'
done
grep -qF "cmake --preset win32 && cmake --build --preset win32" README.md ||
  missing+="the README builds install.exe otherwise"$'\n'
[ "$(grep -c '^    timeout-minutes: ' "$workflow")" = "$(grep -c '^    runs-on: ' "$workflow")" ] ||
  missing+="a job without a time limit"$'\n'
report "the commands that run here" "$missing"
report_summary "the Windows CI workflow"
