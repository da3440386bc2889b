#!/usr/bin/env bash
# The demo behind `make demo`: builds the SDK, klyra and klyra-server (output
# in BUILD_DIR/demo-build.log, shown only when the build fails), imports the
# free music of Debian's planetblupi-music-ogg into a fresh catalogue, starts
# klyra-server on 127.0.0.1, makes a degraded 10-second excerpt of one track
# (pink noise of a fixed seed mixed in, then Ogg Vorbis; scripts/demo_excerpt.sh),
# identifies it with `klyra identify` through the server's redirector, prints
# the match and stops the server. Every run shows the same.
# Usage: bash scripts/demo.sh [--build BUILD_DIR] [--jobs N]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-demo"
jobs="$(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: demo.sh [--build BUILD_DIR] [--jobs N]" >&2; exit 2 ;;
  esac
done
# shellcheck source=demo_excerpt.sh
source "$root/scripts/demo_excerpt.sh"

music=/usr/share/planetblupi/music
track="$music/music005.ogg"
start=95.5

mkdir -p "$build"
log="$build/demo-build.log"
echo "== building the SDK, klyra and klyra-server (log: $log)"
if ! { cmake -S "$root" -B "$build" -DKLYRA_BUILD_TESTS=OFF -DKLYRA_BUILD_BENCHMARKS=OFF &&
       cmake --build "$build" -j "$jobs" --target SDKKlyra klyra klyra-server; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: the build failed; the whole output is in $log" >&2
  exit 1
fi
server="$build/server/klyra-server"
klyra="$build/klyra"
echo

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== klyra-server import: $music"
"$server" import --db "$work/catalogue.db" "$music" 2>"$work/import.log" || { cat "$work/import.log" >&2; exit 1; }
"$server" stats --db "$work/catalogue.db"
echo

echo "== klyra-server serve on 127.0.0.1 (any free port)"
"$server" serve --db "$work/catalogue.db" --listen 127.0.0.1:0 --open-uploads >"$work/server.log" 2>&1 &
pid=$!
port=""
for _ in $(seq 1 200); do
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")"
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "demo: the server did not start" >&2; exit 1; }
head -n 1 "$work/server.log"
echo

echo "== degraded excerpt: 10 s of $(basename "$track") from 1:35.5, pink noise (fixed seed), Ogg Vorbis q1"
demo_excerpt "$track" "$start" "$work" 1
echo "signal-to-noise ratio: $(demo_snr "$work") dB"
echo

echo "== klyra --redirector 127.0.0.1:$port --client-id demo-client identify excerpt.ogg"
"$klyra" --redirector "127.0.0.1:$port" --client-id demo-client --quiet identify "$work/excerpt.ogg"
echo
echo "== server log"
tail -n +2 "$work/server.log"
