#!/usr/bin/env bash
# Installs every Debian package the project needs and unpacks the TinyXML
# source package into .deps/. Idempotent and quiet when everything is present;
# runs apt-get update only when something is missing. Runs as root (no sudo).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive

packages=(
  # build and test
  cmake make g++ pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev binutils
  # man pages made from the programs' --help
  help2man
  # command-line host and reference server
  libcli11-dev nlohmann-json3-dev libsndfile1-dev libboost-dev libsqlite3-dev
  libpq-dev postgresql libxxhash-dev
  # audio for tests, demo and benchmarks
  sox libsox-fmt-all libchromaprint-tools time fb-music-high planetblupi-music-ogg
  extremetuxracer-data
  # the Python package over the C interface and its tests
  python3 python3-pytest python3-numpy python3-setuptools python3-pip python3-venv
  # Windows build and its test run
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
  need_update=1
fi

src_list=/etc/apt/sources.list.d/klyra-deb-src.sources
if [ ! -f "$src_list" ]; then
  # Same release and mirror as the binary entries, for `apt-get source tinyxml`.
  as_root tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

tinyxml_dir="$root/.deps/tinyxml"
if [ ! -f "$tinyxml_dir/tinyxml.h" ]; then
  need_src=1
else
  need_src=0
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_src -eq 1 ]; then
  if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ] || ! apt-cache showsrc tinyxml >/dev/null 2>&1; then
    echo "setup: installing ${missing[*]:-source lists}" >&2
    as_root apt-get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

if [ $need_src -eq 1 ]; then
  # Debian's binary package is built with STL; the SDK uses TinyXML with its own
  # string class, so it is compiled from the source package with Debian's
  # patches (security fixes included) minus the one that forces STL.
  work="$(mktemp -d)"
  (cd "$work" && apt-get source -qq tinyxml >/dev/null 2>&1)
  src="$(find "$work" -maxdepth 1 -type d -name 'tinyxml-*' | head -n 1)"
  [ -n "$src" ] || { echo "setup: apt-get source tinyxml failed" >&2; exit 1; }
  (cd "$src" && patch -s -R -p1 < debian/patches/enforce-use-stl.patch)
  mkdir -p "$root/.deps"
  rm -rf "$tinyxml_dir"
  mv "$src" "$tinyxml_dir"
  rm -rf "$work"
fi
