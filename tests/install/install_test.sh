#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, moves the prefix (every
# installed file must find the others from its own place) and checks it as an
# SDK user meets it: the library's files, SONAME and dynamic symbols, the
# headers, a host built through pkg-config and one through find_package(Klyra)
# run against it, and the installed programs running without LD_LIBRARY_PATH.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION LIBDIR CXX [CXXFLAGS]
set -euo pipefail

cmake_program=$1 build=$2 source=$3 version=$4 libdir=$5 cxx=$6 cxxflags=${7:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
major=${version%%.*}
standard_exports=(DllCanUnloadNow DllFactory2 DllGetClassObject DllRegisterServer
  DllUnregisterServer KlyraSetServiceSettings)
unset LD_LIBRARY_PATH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_equal() { # what actual expected
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}

"$cmake_program" --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/prefix"
prefix=$work/prefix
lib=$prefix/$libdir/libSDKKlyra.so

# The library: real file, SONAME link, linker link, SONAME.
[ -f "$lib.$version" ] && [ ! -L "$lib.$version" ] || fail "no library file $lib.$version"
expect_equal "SONAME link" "$(readlink "$lib.$major" || true)" "libSDKKlyra.so.$version"
expect_equal "linker link" "$(readlink "$lib" || true)" "libSDKKlyra.so.$major"
expect_equal "SONAME" \
  "$(readelf -d "$lib.$version" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')" \
  "libSDKKlyra.so.$major"

# Dynamic symbols: the standard entry points all there, nothing else but klyra_*.
exported=$(nm -D --defined-only "$lib.$version" | awk '{print $NF}')
for name in "${standard_exports[@]}"; do
  grep -qx "$name" <<<"$exported" || fail "$name is not exported"
done
allowed="$(IFS='|'; echo "${standard_exports[*]}")|klyra_[A-Za-z0-9_]+"
unexpected=$(grep -vxE "$allowed" <<<"$exported" || true)
[ -z "$unexpected" ] || fail "exported beyond the public entry points:"$'\n'"$unexpected"

# Headers: every public header, and only those, in include/klyra/ (hosts
# include "SDKKlyra.h" through the pkg-config and CMake include paths).
expect_equal "include folder" "$(cd "$prefix/include" && ls)" "klyra"
expect_equal "headers" "$(cd "$prefix/include/klyra" && ls)" "$(cd "$source/include" && ls -- *.h)"

# check_host PROGRAM: the version, and an error code and text from a failed
# identification of a missing file.
check_host() {
  local output
  if ! output=$("$1" "$work/missing.wav"); then
    fail "$1 failed"
    return
  fi
  expect_equal "$1 version" "$(sed -n 1p <<<"$output")" "version $version"
  grep -qE '^error [1-9][0-9]*: .+' <<<"$output" || fail "$1 gave no error text: $output"
}

# Through pkg-config, linked with the flags it gives.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
expect_equal "pkg-config version" "$(pkg-config --modversion klyra)" "$version"
expect_equal "pkg-config libdir" "$(realpath "$(pkg-config --variable=libdir klyra)")" \
  "$prefix/$libdir"
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cxx" $cxxflags "$here/host/sdk_host.cpp" -o "$work/host_pkg_config" \
  $(pkg-config --cflags --libs klyra) -Wl,-rpath,"$(pkg-config --variable=libdir klyra)"
check_host "$work/host_pkg_config"

# Through find_package(Klyra MAJOR.0) and the imported target; another major
# version is refused by the version file.
"$cmake_program" -S "$here/host" -B "$work/host_cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DKLYRA_WANTED_VERSION="$major.0" >/dev/null
"$cmake_program" --build "$work/host_cmake" >/dev/null
check_host "$work/host_cmake/sdk_host"
if "$cmake_program" -S "$here/host" -B "$work/host_cmake_next" -DCMAKE_PREFIX_PATH="$prefix" \
  -DKLYRA_WANTED_VERSION="$((major + 1))" >/dev/null 2>&1; then
  fail "find_package(Klyra $((major + 1))) accepted version $version"
fi

# The programs: klyra loads the prefix's library through its RUNPATH.
runpath=$(readelf -d "$prefix/bin/klyra" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
[[ $runpath == '$ORIGIN/'* ]] || fail "klyra's RUNPATH is '$runpath'"
loaded=$(ldd "$prefix/bin/klyra" | awk '$1 == "libSDKKlyra.so.'"$major"'" {print $3}')
expect_equal "library klyra loads" "$(realpath "$loaded")" "$lib.$version"
expect_equal "klyra --version" "$("$prefix/bin/klyra" --version)" "klyra $version"
"$prefix/bin/klyra-server" --help >/dev/null || fail "klyra-server --help failed"

# Man pages and completions beside them.
for program in klyra klyra-server; do
  page=$prefix/share/man/man1/$program.1.gz
  zcat "$page" 2>/dev/null | grep -q "^\.TH \"*${program^^}\"* \"*1" || fail "no man page $page"
  [ -f "$prefix/share/bash-completion/completions/$program" ] || fail "no completion of $program"
done

if [ $failures -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "installed prefix: all checks passed"
