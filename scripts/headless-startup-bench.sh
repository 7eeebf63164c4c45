#!/usr/bin/env bash
# The headless runner's start-up: process start to the end of its first frame (a one-frame scenario,
# so the process ends right after it), each executable run in turn on the same cores, on a data
# folder kept from an unmeasured first run. Prints every run, the medians and each one's ratio to the
# first executable's.
# Usage: scripts/headless-startup-bench.sh [RUNS] [EXE ...]
#   (RUNS 21; EXE build/bin/brevantolmirade build/bin/brevantolmirade-headless; CORES=0,1)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=${1:-21}
shift || true
exes=("$@")
[ ${#exes[@]} -gt 0 ] || exes=("$root/build/bin/brevantolmirade" "$root/build/bin/brevantolmirade-headless")
cores=${CORES:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{"frames": 1}' >"$work/one-frame.json"
for i in "${!exes[@]}"; do
  [ -x "${exes[$i]}" ] || { echo "headless-startup-bench: ${exes[$i]} is missing: scripts/build.sh release" >&2; exit 2; }
  taskset -c "$cores" "${exes[$i]}" --headless --scenario "$work/one-frame.json" --data-dir "$work/data-$i" >/dev/null
done
for run in $(seq "$runs"); do
  for i in "${!exes[@]}"; do
    start=$(date +%s%N)
    taskset -c "$cores" "${exes[$i]}" --headless --scenario "$work/one-frame.json" --data-dir "$work/data-$i" >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000 ))
    echo "$i $ms" >>"$work/times"
    printf 'run %2d  %-60s %8.2f ms\n' "$run" "${exes[$i]}" "$(echo "$ms / 1000" | bc -l)"
  done
done
awk -v names="${exes[*]}" '
  { t[$1, ++n[$1]] = $2 }
  END {
    split(names, exe, " ")
    for (i = 0; (i, 1) in t; i++) {
      k = n[i]; for (a = 1; a <= k; a++) s[a] = t[i, a]
      for (a = 1; a <= k; a++) for (b = a + 1; b <= k; b++) if (s[b] < s[a]) { x = s[a]; s[a] = s[b]; s[b] = x }
      m[i] = k % 2 ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2
      printf "median %-60s %8.2f ms  (%.2f of the first)\n", exe[i + 1], m[i] / 1000, (m[0] > 0 ? m[i] / m[0] : 0)
    }
  }' "$work/times"
