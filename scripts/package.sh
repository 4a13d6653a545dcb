#!/usr/bin/env bash
# The folder a vendor checks install.exe with on their own Windows:
# install.exe (signed, once scripts/sign.sh has signed it), kit_runner.exe
# and the kits, as build/win32/kalvo-check/ and build/win32/kalvo-check.zip,
# with docs/windows.md as its README and tests/kits/README.md, how a kit is
# written, as KITS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
win32=build/win32
for file in install.exe kit_runner.exe; do
  [ -f "$win32/$file" ] ||
    { echo "package: no $win32/$file; cmake --preset win32 && cmake --build --preset win32" >&2; exit 2; }
done
out="$win32/kalvo-check"
rm -rf "$out" "$out.zip"
mkdir -p "$out/kits"
cp "$win32/install.exe" "$win32/kit_runner.exe" "$out/"
cp tests/kits/*.kit "$out/kits/"
cp docs/windows.md "$out/README.md"
cp tests/kits/README.md "$out/KITS.md"
(cd "$win32" && cmake -E tar cf kalvo-check.zip --format=zip kalvo-check)
echo "$out.zip"
