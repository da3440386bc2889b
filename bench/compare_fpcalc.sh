#!/usr/bin/env bash
# Whole-file fingerprinting, klyra against fpcalc, side by side in one run:
# both tools on the same generated 10-minute 44.1 kHz stereo WAV, alternating,
# CPU seconds (user + sys) from /usr/bin/time, the median of each, audio
# seconds per CPU second and the ratio; then the peak memory of both on a
# one-hour file of the same kind.
# Usage: bash bench/compare_fpcalc.sh BUILD_DIR [RUNS]
set -euo pipefail

build="${1:?usage: compare_fpcalc.sh BUILD_DIR [RUNS]}"
runs="${2:-5}"
klyra="$build/klyra"
[ -x "$klyra" ] || { echo "no $klyra; build first" >&2; exit 1; }
command -v fpcalc >/dev/null || { echo "fpcalc missing (libchromaprint-tools)" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Music-like input: a chord with tremolo on the left, pink noise on the right.
make_wav() {  # seconds path
  sox -q -n -r 44100 -c 2 -b 16 "$2" synth "$1" sine 220 sine 277 \
    remix 1 2 tremolo 2 60 gain -6 2>/dev/null ||
    sox -q -n -r 44100 -c 2 -b 16 "$2" synth "$1" sine 220 pinknoise gain -6
}

# Prints "CPU_SECONDS PEAK_KB" of one run. fpcalc may exit with status 3
# after printing a good fingerprint of a WAV file; any other failure stops.
measure() {  # output-file command...
  local out="$1"; shift
  local status=0
  /usr/bin/time -f "%U %S %M" -o "$tmp/time" "$@" >"$out" 2>/dev/null || status=$?
  if [ "$status" -ne 0 ] && ! { [ "$status" -eq 3 ] && grep -q FINGERPRINT= "$out"; }; then
    echo "failed ($status): $*" >&2
    exit 1
  fi
  tail -n 1 "$tmp/time" | awk '{ printf "%.3f %d\n", $1 + $2, $3 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

make_wav 600 "$tmp/ten.wav"
klyra_cmd=("$klyra" fingerprint --whole "$tmp/ten.wav")
fpcalc_cmd=(fpcalc -length 0 "$tmp/ten.wav")
"${klyra_cmd[@]}" >/dev/null
measure "$tmp/fp.out" "${fpcalc_cmd[@]}" >/dev/null  # warm-up
: >"$tmp/k" && : >"$tmp/f"
for _ in $(seq "$runs"); do
  measure "$tmp/k.out" "${klyra_cmd[@]}" | cut -d' ' -f1 >>"$tmp/k"
  measure "$tmp/f.out" "${fpcalc_cmd[@]}" | cut -d' ' -f1 >>"$tmp/f"
done
k="$(median <"$tmp/k")"
f="$(median <"$tmp/f")"
echo "10-minute 44.1 kHz stereo WAV, $runs runs each, median CPU seconds (user + sys):"
awk -v k="$k" -v f="$f" 'BEGIN {
  printf "  klyra fingerprint --whole  %.3f s  %.0f audio s per CPU s\n", k, 600 / k
  printf "  fpcalc -length 0           %.3f s  %.0f audio s per CPU s\n", f, 600 / f
  printf "  ratio fpcalc / klyra       %.2f\n", f / k
}'

make_wav 3600 "$tmp/hour.wav"
km="$(measure "$tmp/k.out" "$klyra" fingerprint --whole "$tmp/hour.wav" | cut -d' ' -f2)"
fm="$(measure "$tmp/f.out" fpcalc -length 0 "$tmp/hour.wav" | cut -d' ' -f2)"
echo "one-hour 44.1 kHz stereo WAV, peak memory (max RSS):"
echo "  klyra fingerprint --whole  $((km / 1024)) MB ($km KB)"
echo "  fpcalc -length 0           $((fm / 1024)) MB ($fm KB)"
