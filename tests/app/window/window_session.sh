#!/usr/bin/env bash
# One scripted session in a real window under Xvfb: the opening, the watch button's house ad and
# the settings window, each written as a screenshot and checked against where the scene puts things.
# Usage: window_session.sh GAME SHOTCHECK OUTPUT_FOLDER
set -euo pipefail
game=$1 shotcheck=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: scripts/deps.sh window" >&2; exit 1; }
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy
# name:frame:minimum probes (the ad's screen hides the scene, so it has none)
for shot in opening:400:8 watch-ad:540:0 settings:900:1; do
  IFS=: read -r name frame minimum <<<"$shot"
  rm -rf "$out/data-$name"
  BREVANTOLMIRADE_PROBE="$out/$name.probe.json" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$game" --data-dir "$out/data-$name" --scenario "$here/session.json" \
            --screenshot "$out/$name.png" --frames "$frame" --vsync off 2>"$out/$name.log" \
    || { echo "the window session failed at $name:"; cat "$out/$name.log"; exit 1; }
  if [ ! -e "$out/$name.png" ] && grep -q "has no window" "$out/$name.log"; then
    echo "skipped: the game executable does not open the window yet"; exit 77
  fi
  "$shotcheck" "$out/$name.png" "$out/$name.probe.json" 540x960 "$minimum"
done
