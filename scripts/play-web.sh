#!/usr/bin/env bash
# ./play web: installs what is missing, builds the page and the game service, and serves the game on
# this machine: a private redis-server and brevantolmirade-gamed with the page beside the API.
# Usage: ./play web [--listen HOST:PORT]   (default 127.0.0.1:8080; 0.0.0.0:8080 for phones on this network)
set -euo pipefail
cd "$(dirname "$0")/.."
listen=127.0.0.1:8080
while [ $# -gt 0 ]; do
  case "$1" in
    --listen) [ $# -ge 2 ] || { echo "play web: --listen needs HOST:PORT" >&2; exit 2; }; listen=$2; shift 2 ;;
    -h|--help) sed -n 4p "$0" | sed 's/^# //'; exit 0 ;;
    *) echo "play web: unknown option $1 (usage: ./play web [--listen HOST:PORT])" >&2; exit 2 ;;
  esac
done
host=${listen%:*}
port=${listen##*:}
case "$port" in ''|*[!0-9]*) echo "play web: --listen needs HOST:PORT, not $listen" >&2; exit 2 ;; esac

scripts/deps.sh base server web
echo "Building the page (build/web) and the game service ..." >&2
scripts/build.sh web >/dev/null
scripts/build.sh release >/dev/null

# The board lives in build/play-web and outlasts a restart; so does the service's secret, made once.
state=build/play-web
mkdir -p "$state"
if [ ! -s "$state/secret" ]; then
  (umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$state/secret")
fi

# The first free port from 6391 (something answering there is taken).
redis_port=6391
while (exec 3<>"/dev/tcp/127.0.0.1/$redis_port") 2>/dev/null; do redis_port=$((redis_port + 1)); done
redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$PWD/$state" --dbfilename board.rdb \
  --save "60 1" --appendonly no --daemonize no >"$state/redis.log" 2>&1 &
redis_pid=$!
trap 'kill "$redis_pid" 2>/dev/null; wait "$redis_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break
  sleep 0.05
done

show=$host
[ "$host" = 0.0.0.0 ] || [ "$host" = "::" ] && show=127.0.0.1
echo "Brevantolmirade is at http://$show:$port/   (Ctrl-C stops it)"
if [ "$host" = 0.0.0.0 ]; then
  for address in $(hostname -I 2>/dev/null); do
    case "$address" in *:*) ;; *) echo "  from a phone on this network: http://$address:$port/" ;; esac
  done
  echo "  (plain http: the page plays, but a phone installs it and keeps it offline only over https; see docs/web.md)"
fi
BREVANTOLMIRADE_GAMED_SECRET=$(cat "$state/secret") build/bin/brevantolmirade-gamed \
  --listen "$listen" --redis "127.0.0.1:$redis_port" --web-root build/web &
gamed_pid=$!
# Ctrl-C or a TERM stops the gamed first (it finishes the requests under way), then Redis.
trap 'kill "$gamed_pid" 2>/dev/null; wait "$gamed_pid" 2>/dev/null; kill "$redis_pid" 2>/dev/null; wait "$redis_pid" 2>/dev/null || true' EXIT
trap 'exit 0' INT TERM
wait "$gamed_pid"
