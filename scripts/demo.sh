#!/usr/bin/env bash
# The demo behind `make demo`: imports the free music of Debian's
# planetblupi-music-ogg into a fresh catalogue, starts klyra-server on
# 127.0.0.1, makes a degraded 10-second excerpt of one track (pink noise
# mixed in, then re-encoded to Ogg Vorbis with sox), identifies it with
# `klyra identify` through the server's redirector, prints the match and
# stops the server. Usage: bash scripts/demo.sh BUILD_DIR
set -euo pipefail

build="${1:?usage: demo.sh BUILD_DIR}"
server="$build/server/klyra-server"
klyra="$build/klyra"
music=/usr/share/planetblupi/music
track="$music/music005.ogg"
for program in "$server" "$klyra"; do
  [ -x "$program" ] || { echo "demo: $program not found; run make build first" >&2; exit 1; }
done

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
"$server" serve --db "$work/catalogue.db" --listen 127.0.0.1:0 >"$work/server.log" 2>&1 &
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

echo "== degraded excerpt: 10 s of $(basename "$track") from 1:35.5, pink noise, Ogg Vorbis q1"
sox -q "$track" "$work/clean.wav" trim 95.5 10
sox -q -n -r 44100 -c 2 "$work/noise.wav" synth 10 pinknoise vol 0.05
sox -q -m "$work/clean.wav" "$work/noise.wav" -C 1 "$work/excerpt.ogg"
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
awk -v s="$(rms "$work/clean.wav")" -v n="$(rms "$work/noise.wav")" \
  'BEGIN { printf "signal-to-noise ratio: %.1f dB\n", 20 * log(s / n) / log(10) }'
echo

echo "== klyra identify excerpt.ogg --redirector 127.0.0.1:$port --client-id demo-client"
"$klyra" identify "$work/excerpt.ogg" --redirector "127.0.0.1:$port" --client-id demo-client --quiet
echo
echo "== server log"
tail -n +2 "$work/server.log"
