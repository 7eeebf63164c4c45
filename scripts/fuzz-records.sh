#!/usr/bin/env bash
# Builds the record decoder's libFuzzer target with clang and runs it for a bounded time,
# seeded with the reference record files. A crash leaves its input in the work folder.
# Usage: scripts/fuzz-records.sh [SECONDS] [WORK_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-20}
work=${2:-$root/build/fuzz}
clangxx=${CLANGXX:-clang++}
mkdir -p "$work"
sources=(
  "$root"/tests/fuzz/RecordDecoderFuzzer.cpp
  "$root"/common/persistence/{NrbfFormat,NrbfDocument,NrbfWriter,RecordView,RecordDecodingError,RecordTemplate,DateTimeOffset,SystemRecords}.cpp
  "$root"/game/models/GameRecords.cpp
)
"$clangxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" -o "$work/record-decoder-fuzzer"
rm -rf "$work/corpus"
mkdir -p "$work/corpus"
cp "$root"/tests/data/records/*.data "$work/corpus/"
"$work/record-decoder-fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" 2>"$work/fuzz.log" || {
  tail -40 "$work/fuzz.log" >&2
  exit 1
}
grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$work/fuzz.log" || true
