#!/usr/bin/env bash
# klyra-server with its index folder on a file system that fills while it
# runs, and restarted on it full: the CPU the process spends while new
# recordings cannot be written (it must not spin), its warn lines, and
# whether the restarted server answers; then more uploads while it stays full:
# how many are taken, and the resident memory they add (the fresh segment is
# bounded: beyond it uploads get code 13). The folder is a tmpfs of 8 MiB
# (mounted here: run as root); the catalogue sits elsewhere.
# Usage: bash bench/index_disk_full.sh [--build BUILD_DIR] [--seconds N]
# (BUILD_DIR holds klyra and server/klyra-server; default build.)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
seconds=30
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "usage: index_disk_full.sh [--build BUILD_DIR] [--seconds N]" >&2; exit 2 ;;
  esac
done
server="$build/server/klyra-server"
klyra="$build/klyra"
music=/usr/share/planetblupi/music
work="$(mktemp -d)"
index="$work/index"
mkdir -p "$index"
mount -t tmpfs -o size=8m tmpfs "$index"
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  umount "$index" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the server on the catalogue; sets pid and port.
start() {
  "$server" serve --db "$work/catalogue.db" --index-dir "$index" --listen 127.0.0.1:0 \
    --open-uploads --uploads-per-minute 0 --flush-rows 20000 --threads 2 >"$1" 2>&1 &
  pid=$!
  port=""
  for _ in $(seq 100); do
    port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$1")"
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$1" >&2; echo "the server exited" >&2; return 1; }
    sleep 0.1
  done
  [ -n "$port" ]
}

# CPU seconds (user and system) the server has used.
cpu() { awk '{ printf "%.2f", ($14 + $15) / 100 }' "/proc/$pid/stat"; }
# Resident memory of the server in MiB.
resident() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }

"$server" import --db "$work/catalogue.db" --index-dir "$work/import-index" \
  "$music/music000.ogg" "$music/music001.ogg" >/dev/null 2>&1
start "$work/first.log"
# The disk fills; an upload (a track the catalogue does not hold) exceeds the
# fresh segment, which must be written.
dd if=/dev/zero of="$index/filler" bs=64k 2>/dev/null || true
"$klyra" --server "127.0.0.1:$port" --client-id bench upload "$music/music002.ogg" \
  --title "upload 2" --artist bench >/dev/null
before="$(cpu)"
sleep "$seconds"
after="$(cpu)"
spent="$(echo "$after - $before" | bc -l)"
printf 'disk full for %s s: %.2f s of CPU (%.2f%% of a core)\n' "$seconds" "$spent" \
  "$(echo "100 * $spent / $seconds" | bc -l)"
printf 'warn lines: %s (of which "index upkeep failed": %s)\n' \
  "$(grep -c ' warn ' "$work/first.log" || true)" "$(grep -c 'index upkeep failed' "$work/first.log" || true)"
grep ' warn ' "$work/first.log" | head -3 || true

# Seven more tracks while the disk stays full.
resident_before="$(resident)"
taken=0
refused=0
for i in 3 4 5 6 7 8 9; do
  if "$klyra" --server "127.0.0.1:$port" --client-id bench upload "$music/music00$i.ogg" \
    --title "upload $i" --artist bench >"$work/upload.out" 2>&1; then
    taken=$((taken + 1))
  else
    refused=$((refused + 1))
    grep -o 'error code [0-9]*' "$work/upload.out" | head -1
  fi
done
printf '7 more uploads on the full disk: %s taken, %s refused; resident %s -> %s MiB\n' \
  "$taken" "$refused" "$resident_before" "$(resident)"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
if start "$work/second.log"; then
  echo "restart on the full disk: serving on port $port"
  "$klyra" --server "127.0.0.1:$port" --client-id bench identify "$music/music003.ogg" | head -3
else
  echo "restart on the full disk: the server exited"
  tail -3 "$work/second.log"
fi
