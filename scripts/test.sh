#!/usr/bin/env bash
# Installs what is needed, builds the default and sanitizer presets and runs
# their tests (the thread-sanitizer preset runs the page-pattern tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for preset in default asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
