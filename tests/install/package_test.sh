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
  "libsdkklyra-dev|/usr/$libdir/libSDKKlyra.so /usr/include/klyra/SDKKlyra.h /usr/include/klyra/klyra.h /usr/$libdir/pkgconfig/klyra.pc /usr/$libdir/cmake/Klyra/KlyraConfig.cmake"
  "klyra|/usr/bin/klyra /usr/share/man/man1/klyra.1.gz /usr/share/bash-completion/completions/klyra"
  "klyra-server|/usr/bin/klyra-server /usr/share/man/man1/klyra-server.1.gz /usr/share/bash-completion/completions/klyra-server /usr/lib/systemd/system/klyra-server.service /usr/share/doc/klyra-server/examples/klyra-server.toml"
)
for entry in "${contents[@]}"; do
  package=${entry%%|*}
  entry="$entry /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz"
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
# The library's shlibs and ldconfig trigger.
control="$work/control"
dpkg-deb -e "$work/out/libsdkklyra${major}_${version}_"*.deb "$control"
expect_shlibs="libSDKKlyra $major libsdkklyra$major (= $version)"
[ "$(cat "$control/shlibs" 2>/dev/null)" = "$expect_shlibs" ] || fail "shlibs: '$(cat "$control/shlibs" 2>/dev/null)'"
grep -qx "activate-noawait ldconfig" "$control/triggers" 2>/dev/null || fail "no ldconfig trigger"

# lintian, which the project's setup installs, finds nothing (its overrides
# in the packages say why TinyXML is linked statically); reported skipped
# (exit 77) where it is missing.
lintian_status=0
if command -v lintian >/dev/null; then
  if ! report=$(lintian --tag-display-limit 0 "$work"/out/*.deb 2>&1 | grep -v "running with root privileges"); then
    :
  fi
  [ -z "$report" ] || fail "lintian:"$'\n'"$report"
else
  lintian_status=77
fi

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
[ $lintian_status -eq 0 ] || echo "lintian is not installed: its check was skipped"
exit $lintian_status
