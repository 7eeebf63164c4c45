#!/usr/bin/env bash
# Rebuilds the reference record files in tests/data/records with Mono (mono-mcs, mono-runtime).
# Not part of the build or of CI; run by hand after a change of the stored layout.
#   tools/refgen/generate.sh [write|bench]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v mcs >/dev/null && command -v mono >/dev/null || {
  echo "generate.sh: needs Mono: apt-get install mono-mcs mono-runtime" >&2; exit 1; }
cd "$work"
mcs -nologo -target:library -out:Engine.dll "$here/Engine.cs"
mcs -nologo -target:library -out:Tolvenark.Brevantolmirade.dll -r:Engine.dll "$here/Models.cs" "$here/Bonuses.cs"
mcs -nologo -target:library -out:Foreign.Platform.dll -r:Tolvenark.Brevantolmirade.dll "$here/Foreign.cs"
mcs -nologo -out:RefGen.exe -r:Engine.dll -r:Tolvenark.Brevantolmirade.dll -r:Foreign.Platform.dll "$here/RefGen.cs"
case "${1:-write}" in
  write) mono RefGen.exe write "$root/tests/data/records" ;;
  bench) mono --optimize=all RefGen.exe bench "${2:-200000}" ;;
  *) echo "usage: generate.sh [write|bench [ITERATIONS]]" >&2; exit 2 ;;
esac
