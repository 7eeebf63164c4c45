#!/usr/bin/env bash
# Scripted sessions in a real window under Xvfb, each written as a screenshot and checked against
# where the scene puts things: the opening, the watch button's house ad, the reward (the count
# rolling, the burst) and the settings window at the portrait size; the place pulsing after a climb;
# the settings window in Russian with the sound off; the opening in a landscape window; the banner in
# a square one; near the top of the board, the avatar's cheer after a reward and its teleport to the
# place it climbed to.
# Usage: window_session.sh GAME SHOTCHECK OUTPUT_FOLDER
set -euo pipefail
game=$1 shotcheck=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: scripts/deps.sh window" >&2; exit 1; }
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy
# name:frame:minimum probes:window:picture (the scene's 540:960 part of the window):scenario
# (the ad's screen hides the scene, so it has no probes)
for shot in opening:400:14:540x960:540x960:session watch-ad:540:0:540x960:540x960:session \
            reward:628:14:540x960:540x960:session settings:900:3:540x960:540x960:session \
            place:742:14:540x960:540x960:place settings-off:520:3:540x960:540x960:settings \
            landscape:400:14:900x700:394x700:session banner:1900:14:1000x1000:563x1000:idle \
            cheer:646:14:540x960:540x960:climb teleport:800:14:540x960:540x960:climb; do
  IFS=: read -r name frame minimum window picture scenario <<<"$shot"
  rm -rf "$out/data-$name"
  BREVANTOLMIRADE_PROBE="$out/$name.probe.json" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$game" --data-dir "$out/data-$name" --scenario "$here/$scenario.json" --window "$window" \
            --screenshot "$out/$name.png" --frames "$frame" --vsync off 2>"$out/$name.log" \
    || { echo "the window session failed at $name:"; cat "$out/$name.log"; exit 1; }
  if [ ! -e "$out/$name.png" ] && grep -q "has no window" "$out/$name.log"; then
    echo "skipped: the game executable does not open the window yet"; exit 77
  fi
  "$shotcheck" "$out/$name.png" "$out/$name.probe.json" "$picture" "$minimum"
done
