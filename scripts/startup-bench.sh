#!/usr/bin/env bash
# Start-up to the first presented frame: the game's window against the floor program (a bare SDL2
# window with an OpenGL ES 3.0 context that clears once and presents, tools/floorwindow), run
# interleaved under one Xvfb on the same cores, each measured from the launching shell's clock to
# the wall-clock stamp of its first present (the stats line both print). Prints every run, then
# each program's median and its ratio to the floor's.
# Usage: scripts/startup-bench.sh [RUNS] [GAME ...]   (RUNS 15; GAME build/bin/brevantolmirade)
#   Several GAME executables (another build's, kept beside it in its bin/ folder so it finds its
#   assets) are measured in the same rounds, for a before and after.
#   CORES=0,1 (taskset list); FRESH=1 gives every game run a new data folder (a first start);
#   SDL_AUDIODRIVER as the machine has it unless set (dummy: sound opens as with a sound card).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=${1:-15}
shift || true
games=("$@")
[ ${#games[@]} -gt 0 ] || games=("$root/build/bin/brevantolmirade")
floor=${FLOOR:-$root/build/bin/floorwindow}
cores=${CORES:-0,1}
for exe in "$floor" "${games[@]}"; do
  [ -x "$exe" ] || { echo "startup-bench: $exe is missing: scripts/deps.sh window, then scripts/build.sh release" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "startup-bench: Xvfb is missing: scripts/deps.sh window" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display and writes its number on the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "startup-bench: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export BREVANTOLMIRADE_STATS=1

# Microseconds from this shell's clock before the launch to the program's first present.
measure() {
  local log=$work/run.log start line
  start=$(date +%s%N)
  taskset -c "$cores" "$@" 2>"$log" >/dev/null || { echo "startup-bench: $1 failed:" >&2; cat "$log" >&2; exit 1; }
  line=$(grep -m1 'first_present_unix_ns=' "$log") || { echo "startup-bench: no stats line from $1" >&2; cat "$log" >&2; exit 1; }
  echo $(( (${line##*first_present_unix_ns=} - start) / 1000 ))
}
run() { # index: 0 the floor, k the k-th game
  if [ "$1" = 0 ]; then measure "$floor"; return; fi
  local data=$work/data-$1
  [ "${FRESH:-0}" = 1 ] && rm -rf "$data"
  measure "${games[$(($1 - 1))]}" --data-dir "$data" --frames 1 --vsync off
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

programs=$((${#games[@]} + 1))
names=(floor)
for g in "${games[@]}"; do names+=("$(basename "$g")"); done
# One unmeasured run of each: data folders made, files in the page cache.
for p in $(seq 0 $((programs - 1))); do run "$p" >/dev/null; : >"$work/times-$p"; done
for i in $(seq "$runs"); do
  # The order turns by one each round, so no program always runs right after the same other.
  line="run $(printf '%2d' "$i"):"
  for k in $(seq 0 $((programs - 1))); do
    p=$(( (k + i) % programs ))
    t=$(run "$p")
    echo "$t" >>"$work/times-$p"
  done
  for p in $(seq 0 $((programs - 1))); do
    line+=$(awk -v n="${names[$p]}" -v t="$(tail -n1 "$work/times-$p")" 'BEGIN { printf "  %s %.1f ms", n, t / 1000 }')
  done
  echo "$line"
done
fm=$(median <"$work/times-0")
echo "medians of $runs interleaved runs on cores $cores (DISPLAY under Xvfb, SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-default}):"
awk -v f="$fm" 'BEGIN { printf "  floor: %.1f ms\n", f / 1000 }'
for p in $(seq 1 $((programs - 1))); do
  m=$(median <"$work/times-$p")
  awk -v n="${games[$((p - 1))]}" -v m="$m" -v f="$fm" 'BEGIN { printf "  %s: %.1f ms, %.2f x the floor\n", n, m / 1000, m / f }'
done
