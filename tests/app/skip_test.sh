#!/bin/sh
# The end-to-end scripts that need an X server of their own, run where there is no Xvfb:
# each ends as skipped (exit code 77, "SKIP" in its output), so CTest reports a skip and
# never a pass. They are started with a search path that holds only the tools they use
# before looking for Xvfb.
# Usage: skip_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
for tool in mktemp dirname rm; do
    path=$(command -v "$tool") || { echo "FAIL: no $tool"; exit 1; }
    ln -s "$path" "$tmp/bin/$tool"
done
status=0
for script in scenario_e2e.sh display_loss_e2e.sh slow_picture_e2e.sh no_opengl_e2e.sh silent_library_e2e.sh \
    large_library_e2e.sh crowded_core_e2e.sh silent_pictures_e2e.sh page_boxes_e2e.sh; do
    out=$(PATH="$tmp/bin" /bin/sh "$here/$script" /nonexistent/velquin /nonexistent/simserver 2>&1)
    code=$?
    if [ "$code" != 77 ]; then
        echo "FAIL: $script ended with $code without Xvfb: $out"
        status=1
    elif ! printf '%s\n' "$out" | grep -q "^SKIP: no Xvfb$"; then
        echo "FAIL: $script said no skip: $out"
        status=1
    fi
done
[ "$status" = 0 ] && echo "the end-to-end scripts skip without Xvfb"
exit "$status"
