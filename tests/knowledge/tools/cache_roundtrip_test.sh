#!/bin/sh
# The cache tool on the caches the console keeps and on a file that is none: a library cache
# and the chat-subject cache write again byte-identically (the subject cache as it came, as
# the console writes it), and a file that is no cache fails with its read error alone.
# Usage: cache_roundtrip_test.sh <velquin_cache_roundtrip executable> <data folder>
set -u
tool="$1"
data="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

for cache in faq.cache demosubject.xml; do
    "$tool" --check "$data/$cache" >"$tmp/out" 2>&1 || fail "$cache: $(cat "$tmp/out")"
done

"$tool" "$data/demosubject.xml" "$tmp/subject.xml" >"$tmp/out" 2>&1 ||
    fail "the subject cache: $(cat "$tmp/out")"
cmp -s "$data/demosubject.xml" "$tmp/subject.xml" ||
    fail "the subject cache was not written as it came: $(cat "$tmp/subject.xml")"

# Not a cache: not XML, XML without a message, a subject message that does not read.
printf 'not a cache' >"$tmp/text"
printf '<?xml version="1.0"?><content/>' >"$tmp/empty.xml"
printf "<?xml version=\"1.0\"?><content><msg tp='836' tm='0'><subject oid='1'>x</subject></msg></content>" \
    >"$tmp/broken.xml"
for file in text empty.xml broken.xml; do
    "$tool" --check "$tmp/$file" >"$tmp/out" 2>&1
    code=$?
    [ "$code" = 1 ] || fail "$file: exit code $code: $(cat "$tmp/out")"
    grep -q "^$tmp/$file: " "$tmp/out" || fail "$file: no read error: $(cat "$tmp/out")"
    grep -q "differs" "$tmp/out" && fail "$file: compared after the read error: $(cat "$tmp/out")"
done
echo "cache round trip: all checks passed"
