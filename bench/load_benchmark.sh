#!/usr/bin/env bash
# Load benchmark of klyra-server nodes behind the redirector, loopback only.
# Usage: bench/load_benchmark.sh [build dir]   (the targets klyra-server,
# klyra_load_catalogue and klyra_load_benchmark must be built there)
#
# Builds once, under <build>/load-benchmark, a private PostgreSQL cluster and
# an SQLite file holding the same catalogue (the real music of the Debian
# packages plus synthetic recordings up to TRACKS), and the pre-built
# identification requests. Then, for each count in NODES, starts that many
# nodes on the PostgreSQL catalogue, each pinned to NODE_CORES cores of its
# own, the redirector in front of them, and the load generator on the last
# LOAD_CORES cores; and one node on the SQLite file. Prints one markdown row
# per run (also appended to <build>/load-benchmark/results.md).
#
# Settings (environment): TRACKS (10000), NODES ("1 2"), NODE_CORES (2),
# LOAD_CORES (4), CLIENTS_PER_CORE (2), DURATION (20 s measured), WARMUP (3 s),
# SQLITE (1: also the SQLite run).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
tracks="${TRACKS:-10000}"
nodes_list="${NODES:-1 2}"
node_cores="${NODE_CORES:-2}"
load_cores="${LOAD_CORES:-4}"
clients_per_core="${CLIENTS_PER_CORE:-2}"
duration="${DURATION:-20}"
warmup="${WARMUP:-3}"
with_sqlite="${SQLITE:-1}"

work="$build/load-benchmark"
mkdir -p "$work"

source "$root/bench/bench_servers.sh"
cleanup() {
  stop_servers
  stop_postgres
}
trap cleanup EXIT

# The cluster, on a Unix socket in the work folder only.
start_postgres "$work/pg" "$side_core"

database="catalogue$tracks"
uri="postgresql:///$database?host=$work/pg&user=klyra"
sqlite="$work/$database.db"
requests="$work/requests-$tracks.txt"
if [ ! -f "$requests" ]; then
  as_postgres "$pg_bin/dropdb" --if-exists -h "$work/pg" -U klyra "$database"
  as_postgres "$pg_bin/createdb" -h "$work/pg" -U klyra "$database"
  rm -f "$sqlite" "$sqlite-wal" "$sqlite-shm"
  music_files
  # The bulk load need not wait for each commit to reach the disk.
  "$catalogue_tool" --tracks "$tracks" --requests "$requests.part" \
    --db "$uri&options=-c%20synchronous_commit%3Doff" --db "$sqlite" "${music[@]}"
  mv "$requests.part" "$requests"
fi

# One run: $1 label, $2 catalogue location, $3 node count.
run() {
  local label="$1" location="$2" count="$3" nodes=() rss=0
  for ((i = 0; i < count; i++)); do
    local first=$((i * node_cores))
    start_server "$first-$((first + node_cores - 1))" "$work/node$i.log" serve \
      --db "$location" --threads "$node_cores" --quiet --listen 127.0.0.1:0
    nodes+=(--node "127.0.0.1:$(listen_port "$work/node$i.log")")
  done
  for pid in "${pids[@]}"; do rss=$((rss + $(ps -o rss= -p "$pid"))); done
  start_server "$side_core" "$work/redirector.log" redirect "${nodes[@]}" --quiet \
    --listen 127.0.0.1:0
  local node_total=$((count * node_cores))
  taskset -c "$load_first-$last" "$load_tool" run \
    --redirector "127.0.0.1:$(listen_port "$work/redirector.log")" \
    --requests "$requests" --clients $((node_total * clients_per_core)) --seconds "$duration" \
    --warmup "$warmup" --cores "$node_total" --label "$label" |
    sed "s/\$/ $((rss / count / 1024)) |/" | tee -a "$work/results.md" || true
  stop_servers
}

echo "| run | node cores | clients | identifications | per second | per second per core | p50 ms | p99 ms | errors | wrong answers | MiB per node |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for count in $nodes_list; do
  run "PostgreSQL, $count node(s) x $node_cores cores, $tracks tracks" "$uri" "$count"
done
if [ "$with_sqlite" = 1 ]; then
  run "SQLite, 1 node x $node_cores cores, $tracks tracks" "$sqlite" 1
fi
