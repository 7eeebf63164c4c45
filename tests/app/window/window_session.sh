#!/usr/bin/env bash
# Scripted sessions in a real window under Xvfb, each written as a screenshot and checked against
# where the scene puts things: the loading (the button's labels not there yet), the opening, the
# watch button's house ad, the reward (the count rolling, the burst) and the settings window at the
# portrait size; the place pulsing after a climb; the settings window in Russian with the sound off;
# the opening in a landscape window; a square one before and after the banner arrives (the gear
# stays put); near the top of the board, the avatar's cheer after a reward and its teleport to the
# place it climbed to; F11 under Xvfb, whose missing window manager leaves the window at its size,
# once and twice (the scene laid out for the window, not the screen). Each window run's trace is the headless runner's for the same scenario, and a
# session without a scenario writes its own trace.
# Usage: window_session.sh GAME SHOTCHECK OUTPUT_FOLDER
set -euo pipefail
game=$1 shotcheck=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: scripts/deps.sh window" >&2; exit 1; }
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy
# name:frame:minimum probes:window:picture (the scene fills the window):scenario
# (the ad's screen hides the scene, so it has no probes)
for shot in loading:300:3:540x960:540x960:session \
            opening:400:14:540x960:540x960:session watch-ad:540:0:540x960:540x960:session \
            reward:628:14:540x960:540x960:session settings:900:3:540x960:540x960:session \
            place:742:14:540x960:540x960:place settings-off:520:3:540x960:540x960:settings \
            landscape:400:14:900x700:900x700:session before-banner:1700:14:1000x1000:1000x1000:idle \
            banner:1900:14:1000x1000:1000x1000:idle \
            cheer:646:14:540x960:540x960:climb teleport:800:14:540x960:540x960:climb \
            fullscreen:400:14:540x960:540x960:session:300 fullscreen-back:400:14:540x960:540x960:session:300,340; do
  IFS=: read -r name frame minimum window picture scenario presses <<<"$shot"
  rm -rf "$out/data-$name"
  BREVANTOLMIRADE_PROBE="$out/$name.probe.json" BREVANTOLMIRADE_FULLSCREEN_AT="${presses:-}" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$game" --data-dir "$out/data-$name" --scenario "$here/$scenario.json" --window "$window" \
            --screenshot "$out/$name.png" --frames "$frame" --vsync off --trace "$out/$name.trace.jsonl" \
            2>"$out/$name.log" \
    || { echo "the window session failed at $name:"; cat "$out/$name.log"; exit 1; }
  if [ ! -e "$out/$name.png" ] && grep -q "has no window" "$out/$name.log"; then
    echo "skipped: the game executable does not open the window yet"; exit 77
  fi
  "$shotcheck" "$out/$name.png" "$out/$name.probe.json" "$picture" "$minimum"
  # The window plays a scenario as the headless runner does: the same trace, byte for byte.
  rm -rf "$out/headless-$name"
  "$game" --headless --data-dir "$out/headless-$name" --scenario "$here/$scenario.json" --frames "$frame" \
          --trace "$out/$name.headless.jsonl" 2>>"$out/$name.log"
  cmp "$out/$name.trace.jsonl" "$out/$name.headless.jsonl" \
    || { echo "$name: the window's trace differs from the headless runner's:"; \
         diff "$out/$name.trace.jsonl" "$out/$name.headless.jsonl" | head -20; exit 1; }
done
# The bottom bar keeps the banner's strip from the start of play: the gear is where it was before the banner.
gear_row() { sed -n 's/.*"name":"gear".*"y":\([0-9]*\).*/\1/p' "$1"; }
before=$(gear_row "$out/before-banner.probe.json") after=$(gear_row "$out/banner.probe.json")
[ -n "$before" ] && [ "$before" = "$after" ] \
  || { echo "the gear moved when the banner arrived: row ${before:-none} before, ${after:-none} after"; exit 1; }
# Without a scenario the window writes the session it played, on the real clock, ending in its end line.
rm -rf "$out/data-live"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$game" --data-dir "$out/data-live" --window 540x960 --frames 90 --vsync off --trace "$out/live.trace.jsonl" \
  2>"$out/live.log" || { echo "the live window session failed:"; cat "$out/live.log"; exit 1; }
last=$(tail -n 1 "$out/live.trace.jsonl")
case "$last" in
  '{"end":'*'"frame":89,'*) ;;
  *) echo "the live session's trace does not end in its end line at frame 89: $last"; exit 1 ;;
esac
grep -q '"log":"info"' "$out/live.trace.jsonl" || { echo "the live session's trace has no log lines"; exit 1; }
