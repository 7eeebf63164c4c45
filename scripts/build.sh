#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [release|sanitize|web]
# web: the browser build with Debian's emscripten; the page lands in build/web/.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release) dir=build; type=RelWithDebInfo ;;
  sanitize) dir=build/sanitize; type=Sanitize ;;
  web) dir=build/web-tree; type=Release ;;
  *) echo "build.sh: unknown build kind '$kind'" >&2; exit 2 ;;
esac
jobs=${BREV_JOBS:-$(nproc)}
# -Werror in CI and wherever BREV_WERROR=ON is set (./run-tests sets it); otherwise the tree keeps
# what it was configured with.
werror=()
if [ "${CI:-}" = true ]; then werror=(-DBREV_WERROR=ON); fi
if [ -n "${BREV_WERROR:-}" ]; then werror=(-DBREV_WERROR="$BREV_WERROR"); fi
if [ "$kind" = web ]; then
  scripts/deps.sh web
  scripts/web-deps.sh build/web-deps
  # emscripten's JavaScript optimizer needs Debian's acorn module.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${werror[@]}" \
    -DBREV_WEB_DEPS="$PWD/build/web-deps" -DBREV_WEB_OUT="$PWD/build/web" >/dev/null
  cmake --build "$dir" -j "$jobs"
  exit 0
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${werror[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
