#!/bin/sh
# The cache tool on the caches the console keeps and on a file that is none: a library cache
# and the chat-subject cache write again byte-identically (the subject cache as it came, as
# the console writes it), also to a bare file name in the current folder; a file that is no
# cache fails with its read error alone; a file that cannot be read and an output that
# cannot be written fail with one error line (naming the output and the reason), exit 1 and
# no file left behind.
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

# An output named without a folder lands in the current folder, as written elsewhere.
mkdir "$tmp/here"
for cache in demosubject.xml faq.cache; do
    "$tool" "$data/$cache" "$tmp/elsewhere-$cache" >"$tmp/out" 2>&1 ||
        fail "$cache: $(cat "$tmp/out")"
    (cd "$tmp/here" && "$tool" "$data/$cache" "$cache") >"$tmp/out" 2>&1 ||
        fail "$cache into the current folder: $(cat "$tmp/out")"
    cmp -s "$tmp/elsewhere-$cache" "$tmp/here/$cache" ||
        fail "$cache into the current folder: not written as elsewhere"
done

# expect_error <file> <text> <tool arguments...>: exit 1 and one line, "<file>: <text>...";
# the tool is run through $run when that is set.
expect_error() {
    file="$1"
    text="$2"
    shift 2
    "${run:-$tool}" "$@" >"$tmp/out" 2>&1
    code=$?
    [ "$code" = 1 ] || fail "$*: exit code $code: $(cat "$tmp/out")"
    [ "$(wc -l <"$tmp/out")" -eq 1 ] || fail "$*: not one error line: $(cat "$tmp/out")"
    grep -q "^$file: $text" "$tmp/out" || fail "$*: not \"$file: $text\": $(cat "$tmp/out")"
}

# Inputs that cannot be read: a folder and a missing file, in both forms.
mkdir "$tmp/folder"
for file in "$tmp/folder" "$tmp/missing.xml"; do
    expect_error "$file" "cannot read the file: " "$file" "$tmp/out.cache"
    expect_error "$file" "cannot read the file: " --check "$file"
done

# Caches written onto a folder: the folder stays as it was and no temporary file is left.
for cache in demosubject.xml faq.cache; do
    mkdir "$tmp/onto"
    expect_error "$tmp/onto" "Cannot write file" "$data/$cache" "$tmp/onto"
    [ -d "$tmp/onto" ] && [ -z "$(ls -A "$tmp/onto")" ] || fail "$cache: the folder changed"
    leftover=$(ls -A "$tmp" | grep '\.tmp')
    [ -z "$leftover" ] || fail "$cache: left behind: $leftover"
    rmdir "$tmp/onto"
done

# Caches that cannot be written: the folder is a file, the disk is full. The error names the
# cache and the system's reason, never the temporary file; the old cache stays and no
# temporary file is left.
printf 'a file' >"$tmp/plain"
# Runs the tool with its output's temporary file (the output + ".tmp" + the process ID,
# which exec keeps) leading to /dev/full.
printf '#!/bin/sh\nln -s /dev/full "$2.tmp$$" && exec "%s" "$@"\n' "$tool" >"$tmp/full-disk"
chmod +x "$tmp/full-disk"
for cache in demosubject.xml faq.cache; do
    expect_error "$tmp/plain/out" "Cannot [a-z]* file \"$tmp/plain/out\": Not a directory\.\$" \
        "$data/$cache" "$tmp/plain/out"
    printf 'old' >"$tmp/full"
    run="$tmp/full-disk"
    expect_error "$tmp/full" "Cannot write file \"$tmp/full\": No space left on device\.\$" \
        "$data/$cache" "$tmp/full"
    unset run
    [ "$(cat "$tmp/full")" = old ] || fail "$cache: the old cache changed"
    leftover=$(ls -A "$tmp" | grep '\.tmp')
    [ -z "$leftover" ] || fail "$cache: left behind: $leftover"
done
echo "cache round trip: all checks passed"
