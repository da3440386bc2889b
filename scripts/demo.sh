#!/usr/bin/env bash
# The demo behind `make demo`: a few seconds of generated tones, the klyra
# tool's view of them (format, excerpt) and the first rows of their
# fingerprint. Usage: bash scripts/demo.sh BUILD_DIR
set -euo pipefail

build="${1:?usage: demo.sh BUILD_DIR}"
klyra="$build/klyra"
[ -x "$klyra" ] || { echo "demo: $klyra not found; run make build first" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
sample="$tmp/tones.wav"
# Six seconds of 44.1 kHz stereo: a rising chord, a little noise on the right.
sox -q -n -r 44100 -c 2 -b 16 "$sample" synth 6 sine 220-440 sine 660 remix 1 2 gain -6
sox -q -n -r 44100 -c 2 -b 16 "$tmp/noise.wav" synth 6 whitenoise gain -30
sox -q -m "$sample" "$tmp/noise.wav" "$tmp/mixed.wav"
mv "$tmp/mixed.wav" "$sample"

echo "== klyra fingerprint --info (generated tones, 6 s)"
"$klyra" fingerprint --info "$sample"
echo
echo "== klyra fingerprint: first rows (one 30 ms frame per line, ten bands low to high)"
rows="$("$klyra" fingerprint "$sample")"
printf '%s\n' "$rows" | sed -n '1,8p'
echo "   ... $(printf '%s\n' "$rows" | wc -l) rows in all"
echo
echo "Identification is not part of this demo yet: it comes with the reference server"
echo "(klyra-server), which the identify, verify, ping and upload subcommands talk to."
