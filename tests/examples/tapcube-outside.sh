#!/usr/bin/env bash
# Builds examples/tapcube as an outside project both ways another game would take the engine, and
# runs its tests each time:
#   1. against this build tree installed into a fresh prefix (find_package);
#   2. against this checkout through add_subdirectory, where the consumer's build and ctest must
#      hold nothing of ours but the package's libraries (no tests, tools, benchmarks or server)
#      and its configure must not have asked for the test or benchmark packages.
# Usage: tapcube-outside.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source=$1 build=$2 work=$3
jobs=${BREV_JOBS:-4}
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "tapcube-outside: $*" >&2
  exit 1
}

consumer() { # name, extra configure arguments...
  local dir=$work/$1
  shift
  cmake -S "$source/examples/tapcube" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; fail "configure failed"; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; fail "build failed"; }
  ctest --test-dir "$dir" --output-on-failure
}

echo "== against the installed package"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
consumer installed -DCMAKE_PREFIX_PATH="$work/prefix"

echo "== against the checkout (add_subdirectory)"
consumer checkout -DBREVANTOLMIRADE_SOURCE="$source"
listed=$(ctest --test-dir "$work/checkout" -N | sed -n 's/^ *Test *#[0-9]*: *//p')
[ "$listed" = TapCubeHeadless ] || fail "the consumer's ctest lists more than its own test: $listed"
targets=$(cmake --build "$work/checkout" --target help | sed -n 's/^\([^ :]*\):.*/\1/p')
for ours in game app brevantolmirade brevantolmirade-headless engine_tests common_tests test_support brevantolmirade-bench \
            brevantolmirade-gamed brevantolmirade-save layercheck musicgen; do
  if grep -qx -- "$ours" <<<"$targets"; then fail "the consumer's build holds the project's $ours"; fi
done
for package in GTest benchmark; do
  if grep -q "^${package}_DIR:" "$work/checkout/CMakeCache.txt"; then fail "the consumer was made to find $package"; fi
done
echo "tapcube-outside: both consumers built and passed"
