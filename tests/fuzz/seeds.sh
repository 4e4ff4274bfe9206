#!/bin/sh
# Fills a fuzz target's corpus folder with the project's fixtures (tests/data) in the form
# the target reads: as they are, behind each value of the target's selector byte, or
# behind the byte that selects raw input.
# Usage: seeds.sh <target name> <corpus folder>
set -eu
target="$1"
corpus="$2"
data="$(cd "$(dirname "$0")/../data" && pwd)"
mkdir -p "$corpus"

# The selector of each target: "none" (the fixture as it is), "raw" (byte 1 first: the
# rest is raw input) or the number of values of the first byte.
case "$target" in
    fuzz_dispatch | fuzz_login) selector=raw ;;
    fuzz_records) selector=7 ;;
    fuzz_text) selector=10 ;;
    fuzz_replies) selector=5 ;;
    fuzz_flat_batch) selector=8 ;;
    fuzz_readers) selector=7 ;;
    *) selector=none ;;
esac

# The fixtures of each target: the settings target reads settings files only (each input
# is a whole load and save of the settings); the others take every fixture.
case "$target" in
    fuzz_ini) folders="$data/config" ;;
    *) folders="$data" ;;
esac

n=0
# shellcheck disable=SC2086
find $folders -type f | sort | while read -r file; do
    n=$((n + 1))
    case "$selector" in
        none) cp "$file" "$corpus/seed-$n" ;;
        raw) { printf '\001'; cat "$file"; } >"$corpus/seed-$n" ;;
        *)
            k=0
            while [ "$k" -lt "$selector" ]; do
                { printf "\\$(printf '%03o' "$k")"; cat "$file"; } >"$corpus/seed-$n-$k"
                k=$((k + 1))
            done
            ;;
    esac
done
