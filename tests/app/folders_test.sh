#!/bin/sh
# The folders the program writes into come with the build and with the installation.
# Usage: folders_test.sh <path of the built velquin executable> <build folder>
set -u
exe="$1"
build="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

dir=$(dirname "$exe")
for folder in Files/Capture Cache Data/Chat; do
    [ -d "$dir/$folder" ] || fail "the build has no $folder beside the executable"
done

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$tmp/install.log")"
inst=$(sed -n 's/^VELQUIN_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$inst" ] || fail "no VELQUIN_INSTALL_DIR in the build's cache"
[ -x "$tmp/prefix/$inst/velquin" ] || fail "no executable in $inst"
for folder in Files/Capture Cache Data/Chat; do
    [ -d "$tmp/prefix/$inst/$folder" ] || fail "the installation has no $folder"
done
echo "ok"
