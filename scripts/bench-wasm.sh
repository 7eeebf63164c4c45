#!/usr/bin/env bash
# The scene benchmarks compiled to WebAssembly, run under Debian's node in rounds alternating with
# the native benchmark program on the same cores; prints every round's times, then the medians and
# the WebAssembly build's ratio to the native one for each benchmark.
# Usage: scripts/bench-wasm.sh [ROUNDS] [FILTER]   (ROUNDS 3, FILTER SceneIdleFrame; CORES=0,1)
#   Needs scripts/build.sh web (build/web-tree) and scripts/build.sh release (build/).
#   node 18 and later load an emscripten program's .wasm through their fetch(), which cannot read a
#   file path ("fetch failed"): the WebAssembly program runs with --no-experimental-fetch, so the
#   loader reads the file itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=${1:-3}
filter=${2:-SceneIdleFrame}
cores=${CORES:-0,1}
wasm=$root/build/web-tree/bin/brevantolmirade-bench-wasm.js
native=$root/build/bin/brevantolmirade-bench
node=${NODE:-/usr/bin/node}
[ -f "$wasm" ] || { echo "bench-wasm: $wasm is missing: scripts/build.sh web" >&2; exit 2; }
[ -x "$native" ] || { echo "bench-wasm: $native is missing: scripts/build.sh release" >&2; exit 2; }
[ -x "$node" ] || { echo "bench-wasm: $node is missing: scripts/deps.sh web" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  # Five repetitions a round; each line: name, time, unit.
  taskset -c "$cores" "$node" --no-experimental-fetch "$wasm" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    | tee -a "$work/wasm.raw" | sed "s/^/wasm   round $round: /"
  taskset -c "$cores" "$native" --benchmark_filter="$filter" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
    2>/dev/null | grep '^BM_' | grep -v '_mean\|_median\|_stddev\|_cv' \
    | tee -a "$work/native.raw" | sed "s/^/native round $round: /"
done
# The native program prints wall time, then CPU time; the runner prints one time. Both in their unit.
awk '
  function ns(v, u) { return u == "us" ? v * 1e3 : u == "ms" ? v * 1e6 : u == "s" ? v * 1e9 : v }
  FNR == 1 { side = (FILENAME ~ /wasm/) ? "wasm" : "native" }
  /^BM_/ {
    name = $1; sub(/\/repeats:[0-9]+$/, "", name)
    t = (side == "wasm") ? ns($2, $3) : ns($4, $5)
    key = side SUBSEP name; n[key]++; v[key, n[key]] = t; names[name] = 1
  }
  function median(key,   i, j, k, tmp, a) {
    k = n[key]; for (i = 1; i <= k; i++) a[i] = v[key, i]
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { tmp = a[i]; a[i] = a[j]; a[j] = tmp }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    for (name in names) {
      w = median("wasm" SUBSEP name); c = median("native" SUBSEP name)
      printf "%-28s wasm %10.1f ns   native %10.1f ns (CPU)   ratio %.2f\n", name, w, c, (c > 0 ? w / c : 0)
    }
  }' "$work/wasm.raw" "$work/native.raw"
