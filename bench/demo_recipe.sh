#!/usr/bin/env bash
# Hit rate of the demo's recipe (scripts/demo_excerpt.sh: 10 s of a track,
# pink noise at 5 % of full scale, Ogg Vorbis q1) over many random draws:
# each draw makes a new noise (sox without its fixed seed) and identifies the
# excerpt twice with klyra, once from the left channel and once from the
# mean of both (--channel mix, the default). With --random-excerpts each draw
# also picks a random track of the catalogue and a random start.
# Usage: bash bench/demo_recipe.sh [--build BUILD_DIR] [--draws N] [--random-excerpts]
# (BUILD_DIR holds klyra and server/klyra-server; default build-demo, as
# made by `make demo`.)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-demo"
draws=100
random_excerpts=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --draws) draws="$2"; shift 2 ;;
    --random-excerpts) random_excerpts=1; shift ;;
    *) echo "usage: demo_recipe.sh [--build BUILD_DIR] [--draws N] [--random-excerpts]" >&2; exit 2 ;;
  esac
done
# shellcheck source=../scripts/demo_excerpt.sh
source "$root/scripts/demo_excerpt.sh"
server="$build/server/klyra-server"
klyra="$build/klyra"
for program in "$server" "$klyra"; do
  [ -x "$program" ] || { echo "demo_recipe: $program not found; run make demo first" >&2; exit 1; }
done

music=/usr/share/planetblupi/music
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server" import --db "$work/catalogue.db" "$music" >/dev/null 2>&1
"$server" serve --db "$work/catalogue.db" --listen 127.0.0.1:0 --quiet >"$work/server.log" 2>&1 &
pid=$!
port=""
for _ in $(seq 1 200); do
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log" >&2; exit 1; }

tracks=("$music"/*.ogg)
# The title klyra reports when it names the expected track, else "-".
identified() {
  "$klyra" --redirector "127.0.0.1:$port" --client-id bench --quiet identify "$2" \
    --channel "$1" --jsonl | sed -n 's/.*"matches":\[{"title":"\([^"]*\)".*/\1/p' | head -n 1
}

hits_left=0
hits_mix=0
snr_sum=0
for draw in $(seq 1 "$draws"); do
  track="$music/music005.ogg"
  start=95.5
  if [ $random_excerpts -eq 1 ]; then
    track="${tracks[RANDOM % ${#tracks[@]}]}"
    length="$(soxi -D "$track")"
    start="$(awk -v l="$length" -v r="$RANDOM" 'BEGIN { printf "%.1f", (l - 11) * r / 32767 }')"
  fi
  demo_excerpt "$track" "$start" "$work" 0
  snr_sum="$(awk -v a="$snr_sum" -v b="$(demo_snr "$work")" 'BEGIN { print a + b }')"
  want="$(basename "$track" .ogg)"
  [ "$(identified left "$work/excerpt.ogg")" = "$want" ] && hits_left=$((hits_left + 1))
  [ "$(identified mix "$work/excerpt.ogg")" = "$want" ] && hits_mix=$((hits_mix + 1))
  printf '\rdraw %d of %d: left %d, mix %d' "$draw" "$draws" "$hits_left" "$hits_mix" >&2
done
echo >&2
awk -v d="$draws" -v l="$hits_left" -v m="$hits_mix" -v s="$snr_sum" 'BEGIN {
  printf "draws: %d (mean signal-to-noise ratio %.1f dB)\n", d, s / d
  printf "left channel: %d of %d identified (%.0f %%)\n", l, d, 100 * l / d
  printf "mono mix:     %d of %d identified (%.0f %%)\n", m, d, 100 * m / d
}'
