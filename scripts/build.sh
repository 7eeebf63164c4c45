#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [release|sanitize|web]
# web: the browser build with Debian's emscripten; the page lands in build/web/.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
# The sanitizer tree builds with clang, so ./run-tests compiles the tree with both compilers (and
# clang's warnings fail it too); the release tree with the system's default (gcc).
compilers=()
case "$kind" in
  release) dir=build; type=RelWithDebInfo ;;
  sanitize) dir=build/sanitize; type=Sanitize
    command -v clang++ >/dev/null || { echo "build.sh: the sanitizer tree needs clang: scripts/deps.sh base" >&2; exit 1; }
    compilers=(-DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)") ;;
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
# A tree configured with another compiler is configured anew: CMake keeps the first one it found.
if [ ${#compilers[@]} -gt 0 ] && [ -f "$dir/CMakeCache.txt" ] &&
  ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$(command -v clang++)" "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${werror[@]}" "${compilers[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
