# shellcheck shell=bash disable=SC2154,SC2034
# Sourced by the benchmark scripts, never run: klyra-server processes
# started in the background on cores of their own, waited for until they
# listen and stopped together; a private PostgreSQL server on a Unix socket;
# free loopback ports; the real music catalogues are made of.
# Needs build and load_cores set before it is sourced; sets the programs the
# benchmarks run (server, catalogue_tool, load_tool) and their cores: the
# load on the last load_cores, side_core just below them for PostgreSQL and
# the redirector. Keeps pids (every process started and not yet stopped)
# and pid (the last one); music_files sets music for its caller.

server="$build/server/klyra-server"
catalogue_tool="$build/bench/klyra_load_catalogue"
load_tool="$build/bench/klyra_load_benchmark"
cores="$(nproc)"
last=$((cores - 1))
load_first=$((cores - load_cores))
side_core=$((load_first - 1))

pids=()
pid=""
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts klyra-server on cores $1 with the arguments after $2, its output
# into the log $2, in the background; pid is its pid.
launch_server() {
  local cpus="$1" log="$2"
  shift 2
  taskset -c "$cpus" "$server" "$@" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
}

# Waits until the server of log $1 (process $2) listens, that is has loaded
# its index; stops the script, showing the log, when the process ends first.
wait_listening() {
  local log="$1" process="$2"
  until grep -q "listening on 127.0.0.1:" "$log"; do
    kill -0 "$process" 2>/dev/null || {
      cat "$log" >&2
      exit 1
    }
    sleep 0.2
  done
}

# launch_server, then wait_listening.
start_server() {
  launch_server "$@"
  wait_listening "$2" "$pid"
}

# The port the server of log $1 listens on.
listen_port() {
  sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$1" | head -n 1
}

# The audio files of the Debian music packages, into the array music.
music_files() {
  mapfile -t music < <(find /usr/share/planetblupi/music /usr/share/games/etr/music \
    -name '*.ogg' -size +1M | sort)
}

# A PostgreSQL server of its own for the folder $1 (made once, role klyra
# trusted, fsync off: a benchmark's data are rebuilt when lost), on a Unix
# socket in $1 only, pinned to cores $2; as the postgres user when run as
# root, which PostgreSQL refuses. stop_postgres stops it.
pg_bin=/usr/lib/postgresql/15/bin
pg_folder=""
as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
start_postgres() {
  pg_folder="$1"
  if [ ! -d "$pg_folder/data" ]; then
    mkdir -p "$pg_folder"
    [ "$(id -u)" -ne 0 ] || chown postgres "$pg_folder"
    as_postgres "$pg_bin/initdb" -D "$pg_folder/data" -U klyra --auth=trust --no-sync \
      --encoding=UTF8 --locale=C >"$pg_folder/initdb.log"
  fi
  as_postgres taskset -c "$2" "$pg_bin/pg_ctl" -D "$pg_folder/data" -l "$pg_folder/server.log" -w \
    -o "-k $pg_folder -c listen_addresses= -c fsync=off -c max_connections=300 -c shared_buffers=256MB" \
    start >/dev/null
}
stop_postgres() {
  [ -z "$pg_folder" ] || as_postgres "$pg_bin/pg_ctl" -D "$pg_folder/data" -m fast -w stop >/dev/null
  pg_folder=""
}
