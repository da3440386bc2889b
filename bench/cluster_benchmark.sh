#!/usr/bin/env bash
# A cluster that keeps itself: 4 shards x 2 replicas of klyra-server on a
# PostgreSQL catalogue, the nodes started without any --peer (they find each
# other in the catalogue's member table), loopback only.
# Usage: bench/cluster_benchmark.sh [build dir]   (the targets klyra-server,
# klyra_load_catalogue and klyra_load_benchmark must be built there)
#
# Starts a private PostgreSQL server under <build>/cluster-benchmark (initdb
# once, a Unix socket only, fsync off; run as postgres when this runs as
# root), fills its database once with the catalogue and requests of
# klyra_load_catalogue (the real music of the Debian packages plus
# synthetic recordings up to TRACKS), then runs, each node pinned to
# NODE_CORES cores of its own, the redirector in front of the nodes that
# clients reach and the load generator on the last LOAD_CORES cores:
#   members  4 shards x 2 nodes, every node reached by clients;
#   join     4 shards, shard 3 with one node; a second node of shard 3 is
#            started under load (not reached by clients) on an index folder
#            of its own (built before the run, as a replica restarted or
#            given a copy has one): the row's note gives the seconds from
#            its start to its index loaded, to its registration read by the
#            others (its first internal request answered) and the internal
#            requests it answered;
#   coldjoin the same with the node's index built from the catalogue (in
#            memory, as PostgreSQL nodes keep it by default);
#   replica  4 shards x 2 nodes, the second node of shard 3 (not reached by
#            clients) killed half-way through the measured time;
#   gap      4 shards, shard 3's two nodes (not reached by clients) both
#            killed half-way: its songs are the wrong answers, the answers
#            past the deadline would be errors;
#   whole    (not in the default list) one node of the whole catalogue, no
#            shards: the misses a single node makes, to hold against the
#            cluster's;
#   alone    (not in the default list) no load: a node of shard 3 alone on
#            NODE_CORES cores builds its index from the catalogue (in
#            memory), with --threads NODE_CORES and again with --threads 1
#            (one builder); prints the seconds from its start to listening.
# Each run's wrong answers go to <build>/cluster-benchmark/misses-RUN.txt
# (request index, title expected, title answered).
# Prints one markdown row per run (also appended to
# <build>/cluster-benchmark/results.md); the last columns are the mean
# resident memory of the nodes after loading and after the run, and a note.
#
# Settings (environment): TRACKS (10000), NODE_CORES (1), LOAD_CORES (3),
# CLIENTS_PER_CORE (2), DURATION (20 s measured), WARMUP (3 s), LEASE_MS
# (6000), RUNS ("members join replica gap").
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
tracks="${TRACKS:-10000}"
node_cores="${NODE_CORES:-1}"
load_cores="${LOAD_CORES:-3}"
clients_per_core="${CLIENTS_PER_CORE:-2}"
duration="${DURATION:-20}"
warmup="${WARMUP:-3}"
lease_ms="${LEASE_MS:-6000}"
runs="${RUNS:-members join replica gap}"

work="$build/cluster-benchmark"
mkdir -p "$work"
source "$root/bench/bench_servers.sh"

stop_all() {
  stop_servers
  stop_postgres
}
trap stop_all EXIT

# The PostgreSQL server, its socket in $work/pg, on any core.
pg="$work/pg"
start_postgres "$pg" "0-$last"
psql_run() { psql -q -h "$pg" -U klyra -d "$1" -c "$2"; }

database="klyra$tracks"
db="postgresql:///$database?host=$pg&user=klyra"
requests="$work/requests-$tracks.txt"
if [ ! -f "$requests" ]; then
  psql_run postgres "DROP DATABASE IF EXISTS $database"
  psql_run postgres "CREATE DATABASE $database"
  music_files
  "$catalogue_tool" --tracks "$tracks" --requests "$requests.part" --db "$db" "${music[@]}"
  mv "$requests.part" "$requests"
fi
secret="$work/cluster-secret"
[ -f "$secret" ] || head -c 24 /dev/urandom | base64 >"$secret"

# The internal requests a node answered, from its /metrics.
internal_answered() {
  curl -s "http://127.0.0.1:$1/metrics" |
    awk '/^klyra_requests_total\{method="internal",outcome="ok"\}/ { print $2; found = 1 }
         END { if (!found) print 0 }'
}

# Starts a node of shard $2 of 4 (all: the whole catalogue, a node of its
# own) on cores $3 listening on 127.0.0.1:$1, in the background, with
# further arguments after $4; pid is its pid.
start_node() {
  local port="$1" shard="$2" cpus="$3" log="$4"
  shift 4
  local -a sharding=(--shard "$shard/4")
  [ "$shard" != all ] || sharding=()
  launch_server "$cpus" "$log" serve --db "$db" "${sharding[@]}" --threads "$node_cores" \
    --quiet --sync-ms 1000 --lease-ms "$lease_ms" --cluster-secret-file "$secret" \
    --listen "127.0.0.1:$port" "$@"
}

# Starts the nodes of layout ("SHARD:REACHED" words; REACHED 1: the
# redirector hands it out), all at once, and waits until every one is
# loaded and every one sees the others ready. Sets ports, node_pids,
# handed, rss (mean_rss after loading) and load_seconds.
ports=()
node_pids=()
handed=()
rss=0
load_seconds=0
start_nodes() {
  local layout="$1" word i=0 started
  ports=()
  node_pids=()
  handed=()
  rss=0
  psql_run "$database" "DELETE FROM cluster_members"
  started=$(date +%s.%N)
  for word in $layout; do
    ports+=("$(free_port)")
    local first=$((i * node_cores))
    start_node "${ports[i]}" "${word%%:*}" "$first-$((first + node_cores - 1))" "$work/node$i.log"
    node_pids+=("$pid")
    [ "${word##*:}" = 1 ] && handed+=(--node "127.0.0.1:${ports[i]}")
    i=$((i + 1))
  done
  for ((i = 0; i < ${#node_pids[@]}; i++)); do wait_listening "$work/node$i.log" "${node_pids[i]}"; done
  load_seconds=$(echo "$(date +%s.%N) - $started" | bc -l)
  # Every node sees every other ready: one "ready":true of its own and one
  # per other node (each counted once per shard it serves).
  for port in "${ports[@]}"; do
    until [ "$(curl -s "http://127.0.0.1:$port/readyz?format=json" | grep -o '"ready":true' |
      wc -l)" -ge "${#ports[@]}" ]; do sleep 0.1; done
  done
  rss=$(mean_rss)
}

# The mean resident memory of the nodes still running, MiB. A node's index
# segments are mapped and count only once queries have read them.
mean_rss() {
  local total=0 alive=0 node
  for node in "${node_pids[@]}"; do
    kill -0 "$node" 2>/dev/null || continue
    total=$((total + $(ps -o rss= -p "$node")))
    alive=$((alive + 1))
  done
  echo $((total / alive / 1024))
}

# One run under the load generator: $1 label, $2 layout, $3 client count,
# $4 what happens half-way: "" nothing, "kill I J..." kills those node
# indexes, "join SHARD [ARGUMENT...]" starts a node of that shard 2 s into
# the measured time, with those further arguments.
run() {
  local label="$1" layout="$2" clients="$3" event="$4" note=""
  start_nodes "$layout"
  note="nodes loaded in $(printf %.1f "$load_seconds") s"
  local redirector_port
  redirector_port="$(free_port)"
  start_server "$side_core" "$work/redirector.log" redirect "${handed[@]}" --quiet \
    --listen "127.0.0.1:$redirector_port"
  local node_total=$((${#node_pids[@]} * node_cores))
  taskset -c "$load_first-$last" "$load_tool" run --redirector "127.0.0.1:$redirector_port" \
    --requests "$requests" --clients "$clients" --seconds "$duration" --warmup "$warmup" \
    --cores "$node_total" --label "$label" --misses "$work/misses-$name.txt" >"$work/row.txt" &
  local load=$!
  case "$event" in
  kill*)
    sleep "$(echo "$warmup + $duration / 2" | bc -l)"
    for victim in ${event#kill}; do kill -9 "${node_pids[victim]}"; done
    ;;
  join*)
    sleep "$(echo "$warmup + 2" | bc -l)"
    local port first started loaded="" traffic=""
    port="$(free_port)"
    first=$((${#node_pids[@]} * node_cores))
    started=$(date +%s.%N)
    local -a join
    read -r -a join <<<"${event#join }"
    start_node "$port" "${join[0]}" "$first-$((first + node_cores - 1))" "$work/joined.log" \
      "${join[@]:1}"
    while [ -z "$traffic" ]; do
      local now
      now=$(date +%s.%N)
      if [ -z "$loaded" ] && grep -q "listening on 127.0.0.1:" "$work/joined.log"; then
        loaded=$(echo "$now - $started" | bc -l)
      fi
      if [ -n "$loaded" ] && [ "$(internal_answered "$port")" -gt 0 ]; then
        traffic=$(printf %.2f "$(echo "$now - $started" | bc -l)")
      fi
      [ "$(echo "$now - $started > 60" | bc -l)" = 1 ] && traffic="none within 60"
      sleep 0.05
    done
    wait "$load" || true
    note="$note; the joined node: loaded $(printf %.2f "$loaded") s after its start, first internal request answered at $traffic s, $(internal_answered "$port") answered in all"
    ;;
  esac
  wait "$load" || true
  sed "s/\$/ $rss \/ $(mean_rss) | $note |/" "$work/row.txt" |
    tee -a "$work/results.md"
  stop_servers
}

per_node=$((node_cores * clients_per_core))
echo "| run | node cores | clients | identifications | per second | per second per core | p50 ms | p99 ms | errors | wrong answers | MiB per node, loaded / after the run | note |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for name in $runs; do
  case "$name" in
  members) run "4 shards x 2 nodes from the member table, $tracks tracks" \
    "0:1 1:1 2:1 3:1 0:1 1:1 2:1 3:1" $((8 * per_node)) "" ;;
  join)
    # The joining node's folder, built once by a node started alone.
    folder="$work/index-3of4"
    if [ ! -d "$folder" ]; then
      psql_run "$database" "DELETE FROM cluster_members"
      start_node "$(free_port)" 3 0 "$work/folder.log" --index-dir "$folder"
      wait_listening "$work/folder.log" "$pid"
      stop_servers
    fi
    run "4 shards (3/4 on one node), a node of 3/4 started under load on its folder" \
      "0:1 1:1 2:1 3:1 0:1 1:1 2:1" $((7 * per_node)) "join 3 --index-dir $folder"
    ;;
  coldjoin) run "4 shards (3/4 on one node), a node of 3/4 started under load, index from the catalogue" \
    "0:1 1:1 2:1 3:1 0:1 1:1 2:1" $((7 * per_node)) "join 3" ;;
  replica) run "4 shards x 2 nodes, a node of 3/4 killed half-way" \
    "0:1 1:1 2:1 3:1 0:1 1:1 2:1 3:0" $((7 * per_node)) "kill 7" ;;
  gap) run "4 shards x 2 nodes, both nodes of 3/4 killed half-way" \
    "0:1 1:1 2:1 0:1 1:1 2:1 3:0 3:0" $((6 * per_node)) "kill 6 7" ;;
  whole) run "1 node of the whole catalogue, $tracks tracks" "all:1" "$per_node" "" ;;
  alone)
    for threads in "$node_cores" 1; do
      psql_run "$database" "DELETE FROM cluster_members"
      started=$(date +%s.%N)
      launch_server "0-$((node_cores - 1))" "$work/alone.log" serve --db "$db" --shard 3/4 \
        --threads "$threads" --quiet --sync-ms 1000 --lease-ms "$lease_ms" \
        --cluster-secret-file "$secret" --listen "127.0.0.1:$(free_port)"
      wait_listening "$work/alone.log" "$pid"
      echo "a node of 3/4 alone on $node_cores cores, --threads $threads, $tracks tracks: index built from the catalogue in $(printf %.2f "$(echo "$(date +%s.%N) - $started" | bc -l)") s" |
        tee -a "$work/results.md"
      stop_servers
    done
    ;;
  *) echo "unknown run $name" >&2 ;;
  esac
done
