#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [release|sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release) dir=build; type=RelWithDebInfo ;;
  sanitize) dir=build/sanitize; type=Sanitize ;;
  *) echo "build.sh: unknown build kind '$kind'" >&2; exit 2 ;;
esac
jobs=${BREV_JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$dir" -j "$jobs"
