#!/usr/bin/env bash
# Loads the generated bash completions of klyra and klyra-server in a clean
# bash and completes command lines through them, as readline would: COMP_WORDS
# and COMP_CWORD set, the registered function called, COMPREPLY compared.
# Usage: completion_test.sh COMPLETIONS_DIR
set -uo pipefail

completions=$1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# complete LINE: the candidates for the last word of LINE (a trailing space
# starts an empty word), one line, in the order the function gives them.
complete_line() {
  local program=${1%% *}
  bash --norc --noprofile -c '
    source "$1/$2" || exit 1
    # bash splits words at ":" and "=" too (COMP_WORDBREAKS), each its own word.
    read -ra COMP_WORDS <<<"$(sed "s/[:=]/ & /g" <<<"$3")"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    function=$(complete -p "$2" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    "$function"
    echo "${COMPREPLY[*]}"' _ "$completions" "$program" "$1"
}

for program in klyra klyra-server; do
  registered=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' _ \
    "$completions/$program" "$program")
  # -o default: file names where the function offers nothing.
  [[ $registered == "complete -o default -F "*" $program" ]] ||
    fail "$program registered as '$registered'"
done

# line | expected candidates
cases=(
  "klyra |fingerprint identify verify ping upload help"
  "klyra id|identify"
  "klyra --v|--version"
  "klyra identify --al|--albums"
  "klyra identify song.wav --cl|--client-id"
  "klyra upload --t|--title --track"
  "klyra fingerprint --format |hex base64 raw"
  "klyra fingerprint --format b|base64"
  "klyra identify |"
  "klyra ping --server |"
  "klyra-server s|serve split-index stats"
  "klyra-server redirect --n|--node"
  "klyra-server import --db x --t|--tags-from-file-name --threads"
  # After global options with values, HOST:PORT and --option=value included.
  "klyra --server H:8090 identify --sc|--scan"
  "klyra --server 127.0.0.1:8090 --client-id c |fingerprint identify verify ping upload help"
  "klyra --max-wait=5 ping --q|--quiet"
  "klyra --redirector a:1 --redirector b:2 upload --ti|--title"
  "klyra-server --config x.toml serve --log-f|--log-format"
  "klyra-server --config x.toml serve --log-format |text json"
  "klyra-server clients |add list remove"
  "klyra-server clients add --u|--upload"
  # Short global flags take no value; a scan of standard input.
  "klyra -q -j id|identify"
  "klyra -j identify - --sc|--scan"
  "klyra-server clients list --j|--json"
  "klyra-server id|identify"
  "klyra-server identify --i|--index-dir"
  # Raw samples on standard input.
  "klyra identify - --format |s16le"
  "klyra identify - --ra|--rate"
)
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  expected=${entry#*|}
  actual=$(complete_line "$line")
  [ "$actual" = "$expected" ] || fail "'$line': got '$actual', expected '$expected'"
done

if [ $failures -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "bash completion: all checks passed"
