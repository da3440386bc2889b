#!/usr/bin/env bash
# Runs a command under wine in a private 32-bit prefix, creating the prefix on
# first use. Usage: wine-run.sh PREFIX [COMMAND ARGS...]; without a command it
# only makes sure the prefix exists. Concurrent callers wait for one creation.
# Fails loudly (non-zero exit, message on stderr) when wine cannot start.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PREFIX [COMMAND ARGS...]" >&2
  exit 2
fi
prefix="$(realpath -m "$1")"
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono and no Gecko: the prefix never offers to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The C locale gives the ANSI code page 1252 inside wine.
export LC_ALL=C
unset DISPLAY

command -v wine >/dev/null || { echo "wine-run: wine is not installed" >&2; exit 1; }

mkdir -p "$(dirname "$prefix")"
ready="$prefix/.klyra-ready"
if [ ! -f "$ready" ]; then
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$ready" ]; then
    rm -rf "$prefix"
    if ! wineboot -i >/dev/null 2>&1; then
      echo "wine-run: wineboot failed to create the prefix $prefix" >&2
      exit 1
    fi
    # Let the wine server write the new registry before anyone uses it.
    wineserver -w
    touch "$ready"
  fi
  exec 9>&-
fi

if [ $# -gt 0 ]; then
  exec "$@"
fi
