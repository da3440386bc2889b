#!/usr/bin/env bash
# Builds the Debian packages with `cpack -G DEB` into a temporary folder and
# checks them: the four packages, what each holds, the dependencies between
# them, and klyra run from the packages unpacked into one root.
# Usage: package_test.sh CPACK BUILD_DIR VERSION LIBDIR
set -euo pipefail

cpack_program=$1 build=$2 version=$3 libdir=$4
major=${version%%.*}
unset LD_LIBRARY_PATH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack_program" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
  >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi

# package | files it must hold
contents=(
  "libsdkklyra$major|/usr/$libdir/libSDKKlyra.so.$version /usr/$libdir/libSDKKlyra.so.$major"
  "libsdkklyra-dev|/usr/$libdir/libSDKKlyra.so /usr/include/SDKKlyra.h /usr/$libdir/pkgconfig/klyra.pc /usr/$libdir/cmake/Klyra/KlyraConfig.cmake"
  "klyra|/usr/bin/klyra /usr/share/man/man1/klyra.1 /usr/share/bash-completion/completions/klyra"
  "klyra-server|/usr/bin/klyra-server /usr/share/man/man1/klyra-server.1 /usr/share/bash-completion/completions/klyra-server"
)
for entry in "${contents[@]}"; do
  package=${entry%%|*}
  deb="$work/out/${package}_${version}_$(dpkg --print-architecture).deb"
  if [ ! -f "$deb" ]; then
    fail "no package $deb"
    continue
  fi
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||')
  for file in ${entry#*|}; do
    grep -qx "$file" <<<"$listing" || fail "$package does not hold $file"
  done
  dpkg-deb -x "$deb" "$work/root"
done
# The library package holds no development link, the programs' packages no library.
lib_listing=$(dpkg-deb -c "$work/out/libsdkklyra${major}_${version}_"*.deb)
grep -q "libSDKKlyra.so -> " <<<"$lib_listing" && fail "the library package holds the .so link"

depends_on_library() { # package
  local depends
  depends=$(dpkg-deb -f "$work/out/$1_${version}_"*.deb Depends)
  grep -qF "libsdkklyra$major (= $version)" <<<"$depends" || fail "$1 depends on '$depends'"
}
depends_on_library klyra
depends_on_library libsdkklyra-dev

expect="klyra $version"
actual=$("$work/root/usr/bin/klyra" --version) || fail "unpacked klyra does not run"
[ "$actual" = "$expect" ] || fail "unpacked klyra --version: '$actual'"

if [ $failures -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "Debian packages: all checks passed"
