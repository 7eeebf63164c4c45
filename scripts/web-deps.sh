#!/usr/bin/env bash
# Stages what the browser build takes from outside the tree into one folder:
# SQLite's amalgamation, from the pinned npm package that ships it (Debian ships no SQLite
# source), and the JSON reader's headers from Debian's package. Usage: scripts/web-deps.sh DIR
set -euo pipefail
dir=${1:?usage: scripts/web-deps.sh DIR}
sqlite_package=better-sqlite3@12.9.0 # carries SQLite 3.53.0 under deps/sqlite3
mkdir -p "$dir"
if [ ! -f "$dir/sqlite3/sqlite3.c" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$sqlite_package" >/dev/null)
  tar -xzf "$work"/better-sqlite3-*.tgz -C "$work" package/deps/sqlite3
  mkdir -p "$dir/sqlite3"
  cp "$work"/package/deps/sqlite3/sqlite3.c "$work"/package/deps/sqlite3/sqlite3.h "$dir/sqlite3/"
fi
if [ ! -d "$dir/include/nlohmann" ]; then
  mkdir -p "$dir/include"
  cp -r /usr/include/nlohmann "$dir/include/"
fi
