#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed.
# As root it installs what is missing; otherwise it prints the exact apt-get line and fails.
# Usage: scripts/deps.sh [base|window|server|web|all]...   (default: base)
set -euo pipefail

base=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      libsqlite3-dev nlohmann-json3-dev clang libclang-rt-dev)
window=(libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri zlib1g-dev libstb-dev
        fonts-dejavu-core python3-fonttools xvfb xauth)
server=(redis-server redis-tools libhiredis-dev libcpp-httplib-dev libssl-dev openssl nginx)
web=(emscripten node-acorn nodejs chromium nlohmann-json3-dev librsvg2-bin libstb-dev fonts-dejavu-core brotli
     python3-fonttools wabt)
# Commands the web set needs that a package outside the list may already supply: Debian's nodejs comes
# without npm (its own package), while a nodejs built elsewhere carries npm and conflicts with Debian's.
web_commands=(npm:npm)

wanted=()
[ $# -eq 0 ] && set -- base
for set_name in "$@"; do
  case "$set_name" in
    base) wanted+=("${base[@]}") ;;
    window) wanted+=("${window[@]}") ;;
    server) wanted+=("${server[@]}") ;;
    web) wanted+=("${web[@]}") ;;
    all) wanted+=("${base[@]}" "${window[@]}" "${server[@]}" "${web[@]}") ;;
    *) echo "deps.sh: unknown package set '$set_name'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
case " $* " in
  *" web "* | *" all "*)
    for pair in "${web_commands[@]}"; do
      command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
    done ;;
esac
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1 || {
  apt-get update >/dev/null
  apt-get install -y --no-install-recommends "${missing[@]}"
}
