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
  "run: bash scripts/package.sh" "run: ${command:-<no command in docs/windows.md>}"; do
  grep -qF -- "$step" "$workflow" || missing+="no step '$step'"$'\n'
done
grep -qF "cmake --preset win32 && cmake --build --preset win32" README.md ||
  missing+="the README builds install.exe otherwise"$'\n'
report "the commands that run here" "$missing"
report_summary "the Windows CI workflow"
