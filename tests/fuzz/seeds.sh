#!/bin/sh
# Fills a fuzz target's corpus folder with the project's fixtures (tests/data) in the form
# the target reads: as they are, behind each value of the target's selector byte, or
# behind the byte that selects raw input; then with the target's own seeds, which reach
# what no fixture does.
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

# The target's own seeds (tests/fuzz/seeds/<target>/<k>-<name>), each behind selector byte
# k. A chat (.chat) is a stored-chat transcript: it is given after each stylesheet (.xsl) of
# that folder and once after an empty one (the plain transcript), a NUL byte between.
own="$(cd "$(dirname "$0")" && pwd)/seeds/$target"
if [ -d "$own" ]; then
    find "$own" -type f -name '[0-9]*-*' | sort | while read -r file; do
        name="$(basename "$file")"
        k="${name%%-*}"
        byte="\\$(printf '%03o' "$k")"
        case "$name" in
            *.chat)
                for xsl in "$own"/*.xsl; do
                    { printf "$byte"; cat "$xsl"; printf '\000'; cat "$file"; } \
                        >"$corpus/own-$(basename "$xsl" .xsl)-$name"
                done
                { printf "$byte"; printf '\000'; cat "$file"; } >"$corpus/own-plain-$name"
                ;;
            *) { printf "$byte"; cat "$file"; } >"$corpus/own-$name" ;;
        esac
    done
fi

# The dispatch target's records (see fuzz_dispatch.cpp): code index (28 is 835, the file
# notice; 13 is 815, the typing preview; 16 is 818, typing), visitor and operator, number
# (3 the visitor person type, 5 and 6 the operator ones), flags, text up to 0xFE. Files sent by the chatting visitor v1 (a JPEG, a PNG, a
# file behind a script address), by colleagues op1 and op2, by v0 who is not in a chat, and
# v1 typing; once with v1's chat open (first byte 2) and once without (0).
if [ "$target" = fuzz_dispatch ]; then
    records='\034\001\003\000a.JPG\376\034\001\003\000b.png\376\034\001\003\020c.txt\376'
    records="$records"'\034\011\005\000d.gif\376\034\020\006\000e.doc\376\034\000\003\000f.jpg\376'
    records="$records"'\015\001\000\004x<br/>y<nbsp/><nbsp/>z\376\020\001\000\000\376'
    printf "\\002$records" >"$corpus/own-files-open"
    printf "\\000$records" >"$corpus/own-files"
fi
