#!/usr/bin/env bash
# dump then encode reproduces each reference file the game could have written, byte for byte;
# bad input exits 2 with one line on stderr.
# Usage: save-tool-test.sh TOOL RECORDS_DIR WORK_DIR
set -euo pipefail
tool=$1 records=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
failed=0
check() { if ! "$@"; then echo "FAILED: $*" >&2; failed=1; fi; }

for name in gamestate-new gamestate-typical gamestate-extremes gamestate-negative gamestate-version \
            gamestate-offset gamestate-bonuses-one-null settings-new settings-english settings-russian-muted; do
  "$tool" dump "$records/$name.data" > "$work/$name.json"
  "$tool" encode "$work/$name.json" "$work/$name.data"
  check cmp "$records/$name.data" "$work/$name.data"
done
grep -q '"LastSaveDate": "2024-06-15T12:34:56.7891234-03:30"' "$work/gamestate-offset.json" || { echo "FAILED: offset date" >&2; failed=1; }
grep -q '"AdsWatchedCount": 9223372036854775807' "$work/gamestate-extremes.json" || { echo "FAILED: 64-bit count" >&2; failed=1; }
grep -q '"CurrentUsersCount": 18446744073709551615' "$work/gamestate-extremes.json" || { echo "FAILED: 64-bit users" >&2; failed=1; }
grep -q '"Foreign.Platform.ForeignBonus, Foreign.Platform, Version=0.0.0.0' <("$tool" dump "$records/gamestate-bonuses.data") \
  || { echo "FAILED: bonus names" >&2; failed=1; }

# Bad input: exit 2, exactly one line on stderr, never a crash.
head -c 300 "$records/gamestate-typical.data" > "$work/cut.data"
printf '' > "$work/empty.data"
printf '{"class": "Assets.Scripts.Models.GameSettings", "Language": "ru", "IsSoundEnabled": true}' > "$work/bad.json"
printf '{"class": ' > "$work/broken.json"
for args in "dump $work/cut.data" "dump $work/empty.data" "dump $work/missing.data" \
            "encode $work/bad.json $work/out.data" "encode $work/broken.json $work/out.data" "frobnicate"; do
  set +e
  # shellcheck disable=SC2086
  "$tool" $args > /dev/null 2> "$work/stderr.txt"
  status=$?
  set -e
  lines=$(wc -l < "$work/stderr.txt")
  if [ "$status" -ne 2 ] || [ "$lines" -ne 1 ]; then
    echo "FAILED: '$args' exited $status with $lines lines on stderr" >&2; failed=1
  fi
done
grep -q 'offset ' <("$tool" dump "$work/cut.data" 2>&1 || true) || { echo "FAILED: no offset for a cut file" >&2; failed=1; }
exit $failed
