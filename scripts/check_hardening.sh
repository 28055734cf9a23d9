#!/usr/bin/env bash
# Checks the default preset's module and platform library with devscripts'
# hardening-check: each must have a stack protector, fortified functions,
# read-only relocations and immediate binding.
#
#   scripts/check_hardening.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
objects=("$build/module/libsecurepasswordcontrol.so" "$build/platform/libspcplatform.so")
required=("Stack protected" "Fortify Source functions" "Read-only relocations"
          "Immediate binding")
failed=0
for object in "${objects[@]}"; do
  if [ ! -f "$object" ]; then
    echo "check_hardening: $object is missing (build the preset first)" >&2
    exit 1
  fi
  # Its exit status also counts checks not asked for here; the lines decide.
  report=$(hardening-check "$object" || true)
  echo "$report"
  for check in "${required[@]}"; do
    if ! grep -q "^ *$check: yes" <<<"$report"; then
      echo "check_hardening: $object: $check is not yes" >&2
      failed=1
    fi
  done
done
exit "$failed"
