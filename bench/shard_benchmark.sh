#!/usr/bin/env bash
# Sharded klyra-server nodes on one SQLite catalogue, loopback only.
# Usage: bench/shard_benchmark.sh [build dir]   (the targets klyra-server,
# klyra_load_catalogue and klyra_load_benchmark must be built there)
#
# Builds once, under <build>/shard-benchmark, an SQLite catalogue of the
# real music of the Debian packages plus synthetic recordings up to TRACKS,
# and the pre-built identification requests (klyra_load_catalogue). Then
# runs, each node pinned to NODE_CORES cores of its own, the redirector in
# front of the nodes that clients reach and the load generator on the last
# LOAD_CORES cores:
#   1, 2 and 4 shards, every node reached by clients;
#   shard 0/4 alone (no peers; aloneK: shard K/4) under the clients of the
#     4-shard run, so that each node searches as many quarter-catalogue
#     queries at once as in that run: the difference of the p99s, against
#     the slowest shard's, is what the fan-out adds;
#   4 shards with a second node of shard 3 that clients do not reach, killed
#     half-way through the measured time (its shard's other node takes over);
#   4 shards whose shard 3 has one node, killed half-way (answers from the
#     other shards: its songs are the wrong answers);
#   probe (not in the default list): bench/fan_out_probe.py on 4 shards, one
#     query at a time, through node 0 against each shard's node alone and
#     every shard's at once.
# Prints one markdown row per run (also appended to
# <build>/shard-benchmark/results.md); the last column is the mean resident
# memory of the nodes, read before the load.
#
# Settings (environment): TRACKS (10000), NODE_CORES (2), LOAD_CORES (4),
# CLIENTS_PER_CORE (2), CLIENTS (if set: the client count of every run, for
# latency at a light load), DURATION (20 s measured), WARMUP (3 s), RUNS
# (all: "1 2 4 alone replica gap").
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
tracks="${TRACKS:-10000}"
node_cores="${NODE_CORES:-2}"
load_cores="${LOAD_CORES:-4}"
clients_per_core="${CLIENTS_PER_CORE:-2}"
duration="${DURATION:-20}"
warmup="${WARMUP:-3}"
runs="${RUNS:-1 2 4 alone replica gap}"

work="$build/shard-benchmark"
mkdir -p "$work"

source "$root/bench/bench_servers.sh"
trap stop_servers EXIT

db="$work/catalogue$tracks.db"
requests="$work/requests-$tracks.txt"
if [ ! -f "$requests" ]; then
  rm -f "$db" "$db-wal" "$db-shm"
  music_files
  "$catalogue_tool" --tracks "$tracks" --requests "$requests.part" --db "$db" "${music[@]}"
  mv "$requests.part" "$requests"
fi
secret="$work/cluster-secret"
[ -f "$secret" ] || head -c 24 /dev/urandom | base64 >"$secret"

# Starts the nodes: $1 shard count, $2 the nodes as "SHARD:REACHED" words
# (REACHED 1: the redirector hands it out), $3 1 when the nodes get no
# peers. Sets ports, node_pids, handed (--node options) and rss (KiB, all
# nodes, after loading).
ports=()
node_pids=()
handed=()
rss=0
start_nodes() {
  local count="$1" layout="$2" alone="${3:-0}"
  local -a shards=() reached=()
  local word i j
  ports=()
  node_pids=()
  handed=()
  rss=0
  for word in $layout; do
    shards+=("${word%%:*}")
    reached+=("${word##*:}")
    ports+=("$(free_port)")
  done
  for ((i = 0; i < ${#shards[@]}; i++)); do
    local -a arguments=(serve --db "$db" --threads "$node_cores" --quiet --sync-ms 1000)
    if [ "$count" -gt 1 ]; then
      arguments+=(--shard "${shards[i]}/$count" --cluster-secret-file "$secret")
      if [ "$alone" != 1 ]; then
        for ((j = 0; j < ${#shards[@]}; j++)); do
          [ "$j" = "$i" ] || arguments+=(--peer "${shards[j]}/$count@127.0.0.1:${ports[j]}")
        done
      fi
    fi
    local first=$((i * node_cores))
    start_server "$first-$((first + node_cores - 1))" "$work/node$i.log" "${arguments[@]}" \
      --listen "127.0.0.1:${ports[i]}"
    node_pids+=("$pid")
    [ "${reached[i]}" = 1 ] && handed+=(--node "127.0.0.1:${ports[i]}")
  done
  for pid in "${node_pids[@]}"; do rss=$((rss + $(ps -o rss= -p "$pid"))); done
  # Peers check each other's readiness every 500 ms.
  sleep 1
}

# One run under the load generator: $1 label, $2 shard count, $3 layout (as
# start_nodes), $4 client count, $5 the node index to kill half-way (""
# for none), $6 1 when the nodes get no peers.
run() {
  local label="$1" count="$2" layout="$3" clients="${CLIENTS:-$4}" victim="$5" alone="${6:-0}"
  start_nodes "$count" "$layout" "$alone"
  local redirector_port
  redirector_port="$(free_port)"
  start_server "$side_core" "$work/redirector.log" redirect "${handed[@]}" --quiet \
    --listen "127.0.0.1:$redirector_port"
  local node_total=$((${#node_pids[@]} * node_cores))
  taskset -c "$load_first-$last" "$load_tool" run --redirector "127.0.0.1:$redirector_port" \
    --requests "$requests" --clients "$clients" --seconds "$duration" --warmup "$warmup" \
    --cores "$node_total" --label "$label" >"$work/row.txt" &
  local load=$!
  if [ -n "$victim" ]; then
    sleep "$(echo "$warmup + $duration / 2" | bc -l)"
    kill -9 "${node_pids[victim]}"
  fi
  wait "$load" || true
  sed "s/\$/ $((rss / ${#node_pids[@]} / 1024)) |/" "$work/row.txt" | tee -a "$work/results.md"
  stop_servers
}

# The fan-out's own cost (bench/fan_out_probe.py) on 4 shards, one query at
# a time: through node 0, against each shard alone and every shard at once.
probe() {
  start_nodes 4 "0:1 1:1 2:1 3:1"
  taskset -c "$load_first-$last" python3 "$root/bench/fan_out_probe.py" "$requests" "$secret" \
    "${ports[0]}" "${ports[@]}" | tee -a "$work/results.md"
  stop_servers
}

per_node=$((node_cores * clients_per_core))
echo "| run | node cores | clients | identifications | per second | per second per core | p50 ms | p99 ms | errors | wrong answers | MiB per node |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for name in $runs; do
  case "$name" in
  1) run "1 shard, $tracks tracks" 1 "0:1" "$per_node" "" ;;
  2) run "2 shards, $tracks tracks" 2 "0:1 1:1" $((2 * per_node)) "" ;;
  4) run "4 shards, $tracks tracks" 4 "0:1 1:1 2:1 3:1" $((4 * per_node)) "" ;;
  alone*)
    shard="${name#alone}"
    run "shard ${shard:-0}/4 alone, $tracks tracks (latency only)" 4 "${shard:-0}:1" \
      $((4 * per_node)) "" 1
    ;;
  replica) run "4 shards + a 2nd node of 3/4, killed half-way" 4 "0:1 1:1 2:1 3:1 3:0" \
    $((4 * per_node)) 4 ;;
  gap) run "4 shards, 3/4's only node killed half-way" 4 "0:1 1:1 2:1 3:0" \
    $((3 * per_node)) 3 ;;
  probe) probe ;;
  *) echo "unknown run $name" >&2 ;;
  esac
done
