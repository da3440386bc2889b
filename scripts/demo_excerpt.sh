# The demo's degraded excerpt, sourced by scripts/demo.sh and
# bench/demo_recipe.sh: 10 seconds of a track from a start time, pink noise
# at 5 % of full scale mixed in, re-encoded to Ogg Vorbis quality 1 with sox.
# demo_excerpt TRACK START_SECONDS DIR REPEATABLE writes DIR/clean.wav,
# DIR/noise.wav and DIR/excerpt.ogg; REPEATABLE=1 gives sox its fixed seed
# (-R), so that every run makes the same noise, 0 a new draw each time.
demo_excerpt() {
  local track="$1" start="$2" dir="$3" repeatable="$4"
  local seed=()
  [ "$repeatable" = 1 ] && seed=(-R)
  sox -q "$track" "$dir/clean.wav" trim "$start" 10
  sox "${seed[@]}" -q -n -r 44100 -c 2 "$dir/noise.wav" synth 10 pinknoise vol 0.05
  sox "${seed[@]}" -q -m "$dir/clean.wav" "$dir/noise.wav" -C 1 "$dir/excerpt.ogg"
}

# The excerpt's signal-to-noise ratio in dB, from DIR's clean.wav and noise.wav.
demo_snr() {
  local dir="$1"
  rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
  awk -v s="$(rms "$dir/clean.wav")" -v n="$(rms "$dir/noise.wav")" \
    'BEGIN { printf "%.1f\n", 20 * log(s / n) / log(10) }'
}
