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
pg_bin=/usr/lib/postgresql/15/bin
server="$build/server/klyra-server"
catalogue_tool="$build/bench/klyra_load_catalogue"
load_tool="$build/bench/klyra_load_benchmark"
cores="$(nproc)"
last=$((cores - 1))
load_first=$((cores - load_cores))
side_core=$((load_first - 1))  # PostgreSQL and the redirector
mkdir -p "$work"

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pids=()
pg_running=0
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_servers
  if [ "$pg_running" = 1 ]; then
    as_postgres "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null
  fi
}
trap cleanup EXIT

# The cluster, on a Unix socket in the work folder only.
if [ ! -d "$work/pg/data" ]; then
  mkdir -p "$work/pg"
  [ "$(id -u)" -eq 0 ] && chown postgres "$work/pg"
  as_postgres "$pg_bin/initdb" -D "$work/pg/data" -U klyra --auth=trust --encoding=UTF8 \
    --locale=C >/dev/null
fi
as_postgres taskset -c "$side_core" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
  -o "-k $work/pg -c listen_addresses= -c shared_buffers=256MB" start >/dev/null
pg_running=1

database="catalogue$tracks"
uri="postgresql:///$database?host=$work/pg&user=klyra"
sqlite="$work/$database.db"
requests="$work/requests-$tracks.txt"
if [ ! -f "$requests" ]; then
  as_postgres "$pg_bin/dropdb" --if-exists -h "$work/pg" -U klyra "$database"
  as_postgres "$pg_bin/createdb" -h "$work/pg" -U klyra "$database"
  rm -f "$sqlite" "$sqlite-wal" "$sqlite-shm"
  mapfile -t music < <(find /usr/share/planetblupi/music /usr/share/games/etr/music \
    -name '*.ogg' -size +1M | sort)
  # The bulk load need not wait for each commit to reach the disk.
  "$catalogue_tool" --tracks "$tracks" --requests "$requests.part" \
    --db "$uri&options=-c%20synchronous_commit%3Doff" --db "$sqlite" "${music[@]}"
  mv "$requests.part" "$requests"
fi

# Starts klyra-server on the given cores with the given arguments, waits
# until it listens and sets port to its port.
port=""
start_server() {
  local cpus="$1" log="$2"
  shift 2
  taskset -c "$cpus" "$server" "$@" --listen 127.0.0.1:0 >"$log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  until grep -q "listening on 127.0.0.1:" "$log"; do
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.5
  done
  port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n 1)"
}

# One run: $1 label, $2 catalogue location, $3 node count.
run() {
  local label="$1" location="$2" count="$3" nodes=() rss=0
  for ((i = 0; i < count; i++)); do
    local first=$((i * node_cores))
    start_server "$first-$((first + node_cores - 1))" "$work/node$i.log" serve \
      --db "$location" --threads "$node_cores" --quiet
    nodes+=(--node "127.0.0.1:$port")
  done
  for pid in "${pids[@]}"; do rss=$((rss + $(ps -o rss= -p "$pid"))); done
  start_server "$side_core" "$work/redirector.log" redirect "${nodes[@]}" --quiet
  local node_total=$((count * node_cores))
  taskset -c "$load_first-$last" "$load_tool" run --redirector "127.0.0.1:$port" \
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
