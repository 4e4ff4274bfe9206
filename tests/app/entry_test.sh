#!/bin/sh
# Runs the built program as a user would start it, in a temporary program folder.
# Usage: entry_test.sh <path of the velquin executable>
set -u
exe="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
# Offscreen, with no GL driver whatever DISPLAY says: the console's leaks are checked, and a
# driver keeps blocks of its own (see cmake/Velquin.cmake).
export VELQUIN_NONINTERACTIVE=1 QT_QPA_PLATFORM=offscreen QT_QPA_OFFSCREEN_NO_GLX=1
fail() { echo "FAIL: $*"; exit 1; }

# 1. Without data/chat: the box, exit code 1, and only the start stamp in log.log.
mkdir "$tmp/bare"
cp "$exe" "$tmp/bare/velquin"
"$tmp/bare/velquin" >"$tmp/out1" 2>&1
code=$?
[ "$code" = 1 ] || fail "exit code $code without data/chat"
grep -q "缺少文件,请重新安装会解决这个问题!" "$tmp/out1" || fail "no installation box: $(cat "$tmp/out1")"
[ "$(wc -l <"$tmp/bare/log.log")" = 1 ] || fail "log.log holds more than the start stamp: $(cat "$tmp/bare/log.log")"
grep -q "  \[error\]  WinMain   2014.6.10 16:30" "$tmp/bare/log.log" || fail "no start stamp"

# 2. Installed: reads Config.ini, logs the start stamp first and then how it draws, ends
#    with 0 when the login window closes without OK, and writes every section back.
mkdir -p "$tmp/inst/Data/Chat"
cp "$exe" "$tmp/inst/velquin"
printf '[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=http://127.0.0.1:9\r\nCurVelquinUrlIndex=0\r\n[General]\r\nCurProgameVer=ver_dravesh\r\n[Custom]\r\nKeep=me\r\n' >"$tmp/inst/Config.ini"
"$tmp/inst/velquin" >"$tmp/out2" 2>&1
code=$?
[ "$code" = 0 ] || fail "exit code $code when installed: $(cat "$tmp/out2")"
head -n 1 "$tmp/inst/log.log" | grep -q "WinMain   2014.6.10 16:30" || fail "start stamp is not the first line"
# How the console draws (with OpenGL or in software) follows the stamp.
sed -n 2p "$tmp/inst/log.log" | grep -q "WinMain   .*OpenGL on this display: pages drawn " ||
    fail "the drawing is not logged after the start stamp: $(head -n 3 "$tmp/inst/log.log")"
for s in Server General Login Proxy View Font HotKey Filter Popup Sound Alert evalue; do
    grep -qi "^\[$s\]" "$tmp/inst/Config.ini" || fail "section $s not written back"
done
grep -q "VelquinUrls.0=http://127.0.0.1:9" "$tmp/inst/Config.ini" || fail "server URL lost"
grep -q "CurProgameVer=VER_DRAVESH" "$tmp/inst/Config.ini" || fail "edition not normalised"
grep -q "^\[Custom\]" "$tmp/inst/Config.ini" || fail "unknown section lost"
echo "entry: all checks passed"
