#!/usr/bin/env bash
# Installs the Debian packages of the chosen sets and unpacks the TinyXML
# source package into .deps/. Idempotent and quiet when everything is present;
# runs apt-get update only when something is missing. Runs as root (no sudo).
# Usage: scripts/setup.sh [SET...], SET one of
#   demo     build the SDK, klyra and klyra-server; the demo's audio (make demo)
#   native   demo, plus the test suite, the benchmarks and their audio (make build)
#   windows  the MinGW-w64 cross build and wine to run its tests (make win32)
#   dev      clang, the fuzzers' runtime and clang-format (make fuzz)
#   all      every set above (the default; what `make test` and CI install)
#   bench    free music of other games, the matcher benchmark's distractors
#            (klyra_matcher_accuracy --distractors; about 500 MB, not in all)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DEBIAN_FRONTEND=noninteractive

demo_packages=(
  cmake make g++ pkg-config dpkg-dev
  libcli11-dev nlohmann-json3-dev libsndfile1-dev libboost-dev libsqlite3-dev libpq-dev
  libxxhash-dev libtag1-dev
  # libcrypto: the HMAC that signs the requests between a cluster's nodes,
  # and the SHA-256 of the client ids that may upload
  libssl-dev
  # man pages made from the programs' --help at build time
  help2man
  sox libsox-fmt-all planetblupi-music-ogg
)
native_packages=(
  "${demo_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev binutils postgresql
  # the Debian packages' check (ctest Install.DebianPackages)
  lintian
  libchromaprint-tools time fb-music-high extremetuxracer-data
  # the Python package over the C interface and its tests
  python3 python3-pytest python3-numpy python3-setuptools python3-wheel python3-pip python3-venv
  # identify(path) of FLAC, Ogg, MP3 ... in the Python package
  python3-soundfile
  # the server's status page, driven headless by its test
  chromium
)
windows_packages=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)
dev_packages=(clang libclang-rt-14-dev clang-format)
# Distinct tracks of at least 30 s per package, as the benchmark counts them:
# Wesnoth 35 (127 min), Warzone 2100 30 (Opus, decoded by opusdec), Endgame:
# Singularity 16, Drascula 28 (copied once per language), HyperRogue 18 of
# its 101 loops, Frets on Fire's two song packs 16 (song and guitar stems).
bench_packages=(
  sox opus-tools wesnoth-1.16-music warzone2100-music singularity-music drascula-music
  hyperrogue-music fretsonfire-songs-muldjord fretsonfire-songs-sectoid
)

sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(all)
packages=()
for set in "${sets[@]}"; do
  case "$set" in
    demo) packages+=("${demo_packages[@]}") ;;
    native) packages+=("${native_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    dev) packages+=("${dev_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    all) packages+=("${native_packages[@]}" "${windows_packages[@]}" "${dev_packages[@]}") ;;
    *)
      echo "usage: scripts/setup.sh [demo|native|windows|dev|all|bench]..." >&2
      exit 2
      ;;
  esac
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

need_update=0
needs_i386=0
for p in "${packages[@]}"; do
  [[ "$p" == *:i386 ]] && needs_i386=1
done
if [ $needs_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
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
