#!/bin/sh
# End to end: the built program, started in a temporary program folder with a "velquin:"
# argument, logs in to the simulated chat server on loopback by itself, opens the main
# window, whose channel starts polling, and ends normally on SIGTERM, logging out first; the
# server's request log shows the login and the logout.
# Usage: login_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
tmp=$(mktemp -d)
simpid=""
cleanup() {
    [ -z "${watchdog:-}" ] || kill "$watchdog" 2>/dev/null
    # A console still running (a failed or timed-out step) goes first.
    [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
# Offscreen, with no GL driver whatever DISPLAY says: the console's leaks are checked, and a
# driver keeps blocks of its own (see cmake/Velquin.cmake).
export VELQUIN_NONINTERACTIVE=1 QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen QT_QPA_OFFSCREEN_NO_GLX=1
. "$(dirname "$0")/e2e_support.sh"
time_limit

# The simulated server, with its request log when it offers one.
start_sim() {
    : >"$tmp/sim.out"
    "$sim" "$@" >"$tmp/sim.out" 2>&1 &
    simpid=$!
    url=""
    wait_for 60 sim_answered || return 1
    [ -n "$url" ] || { wait "$simpid" 2>/dev/null; simpid=""; return 1; }
}
# True once the server printed its address, or once it ended (then without an address).
sim_answered() {
    sim_address "$tmp/sim.out" || ! kill -0 "$simpid" 2>/dev/null
}
# Every long poll is held ten minutes, so a quit that waited one out could not pass the
# limit below on any machine.
requests="$tmp/requests.log"
if ! start_sim --port 0 --log "$requests" --poll-hold 600000; then
    requests=""
    start_sim --port 0 || fail "the simulated server did not start: $(cat "$tmp/sim.out")"
fi

# 1. A protocol URL of an operator that is not remembered: logs in with the placeholder
#    password, the main window starts the channel (long polls reach the server), and
#    SIGTERM ends the program with 0 and the login written back.
program_folder "$tmp/a" "$exe" "$url"
"$tmp/a/velquin" "velquin://operatorID=e2eop/companyID=e2ecorp" >"$tmp/out1" 2>&1 &
pid=$!
polled=""
polled_or_ended() {
    if [ -n "$requests" ] && grep -q "cmd=303" "$requests" 2>/dev/null; then polled=1; return 0; fi
    if [ -z "$requests" ] && grep -q "Login url=" "$tmp/a/log.log" 2>/dev/null; then polled=1; return 0; fi
    ! kill -0 "$pid" 2>/dev/null
}
wait_for 120 polled_or_ended
# By now the console, whose leaks are checked at its end, has chosen how it draws and opened
# its main window, and no GL driver may be loaded in it, whatever DISPLAY says (a driver is
# known by its own file, as in tests/ui/GlDriver.h).
driver=$(grep -Em1 ' /(.*/)?([^/]*_dri\.so|lib(GLX|EGL)_[^/]*)( \(deleted\))?$' "/proc/$pid/maps" 2>/dev/null)
[ -z "$driver" ] || fail "the console loaded a GL driver offscreen: $driver"
# SIGTERM (the desktop's logout, kill) quits without questions: the logout (302) reaches
# the server and the program is gone soon. The console's own limit is the 2-second forced
# close (about 1 s end to end on an idle machine; bench/measure_console.py --quit measures
# it). This test only tells an ending program from one that waits out the held long poll:
# its bound is generous, for a machine loaded by parallel builds and tests, where the
# teardown of the web engine's processes alone took over 8 s.
termAt=$(date +%s%N)
kill -TERM "$pid" 2>/dev/null
wait "$pid"
code=$?
termMs=$(( ($(date +%s%N) - termAt) / 1000000 ))
[ -n "$polled" ] || fail "the channel never polled: $(cat "$tmp/out1") $(cat "$tmp/a/log.log")"
[ "$code" = 0 ] || fail "exit code $code after the login: $(cat "$tmp/out1")"
# Sixty seconds, longer by the build's wait scale (the sanitizers slow the program down).
[ "$termMs" -le $((60000 * ${VELQUIN_TEST_WAIT_SCALE:-1})) ] || fail "SIGTERM took $termMs ms to end the program"
if [ -n "$requests" ]; then
    # The server writes its log every 100 ms.
    wait_for 5 grep -q "cmd=302" "$requests" || fail "no logout (302) reached the server on SIGTERM: $(cat "$requests")"
fi
ini="$tmp/a/Config.ini"
grep -q "^CorpIDs.0=e2ecorp" "$ini" || fail "company not remembered: $(cat "$ini")"
grep -q "^OpIDs.0=e2eop" "$ini" || fail "operator not remembered"
grep -q "^UpdateUrl=$url/product/VelquinUpdate/VelquinUpdate.inf" "$ini" || fail "update address not set"
grep -q "^SavePassword=0" "$ini" || fail "the placeholder password was to be forgotten"
log="$tmp/a/log.log"
grep -q "Login url=$url/OperatorServer?cmd=301&companyID=e2ecorp&operatorID=e2eop&password=\*\*\*&" "$log" ||
    fail "no login in the console's log: $(cat "$log")"
grep -q "597084" "$log" && fail "the password is in the log"

# The exact request: key order of the login, the scrambled placeholder (a filler,
# 5, the inner digits reversed, 4, two fillers), the status left out, onir 0.
if [ -n "$requests" ]; then
    f='(%[0-9A-F][0-9A-F]|[^&%])'
    grep -Eq "GET /OperatorServer\?cmd=301&companyID=e2ecorp&operatorID=e2eop&password=${f}597084${f}${f}&timestamp=-?[0-9]+&hashcode=[0-9a-f]{32}&version=6\.6&vcode=&onir=0&ty=common" "$requests" ||
        fail "the server's request log lacks the login request: $(cat "$requests")"
else
    echo "NOTE: the simulated server writes no request log (--log); the console's log was checked"
fi

# 2. A protocol URL without an operator: the incomplete-information message, no login request.
program_folder "$tmp/b" "$exe" "$url"
[ -n "$requests" ] && before=$(grep -c "cmd=301" "$requests")
timeout $((60 * scale)) "$tmp/b/velquin" "VELQUIN://companyID=e2ecorp" >"$tmp/out2" 2>&1
code=$?
[ "$code" = 0 ] || fail "exit code $code without an operator"
grep -q "信息不完整，登录失败!" "$tmp/out2" || fail "no incomplete-information message: $(cat "$tmp/out2")"
grep -q "Login url=" "$tmp/b/log.log" && fail "a login was sent without an operator"
[ -n "$requests" ] && [ "$(grep -c "cmd=301" "$requests")" != "$before" ] && fail "the server saw a login"

# 3. A link that cannot be trusted: refused with its reason; nobody is at the screen, so
#    the ordinary window that follows is closed.
program_folder "$tmp/c" "$exe" "$url"
timeout $((60 * scale)) "$tmp/c/velquin" "velquin://operatorID=a/operatorID=b/companyID=c" >"$tmp/out3" 2>&1
code=$?
[ "$code" = 0 ] || fail "exit code $code for a refused link"
grep -q "登录链接中的项目重复: operatorID" "$tmp/out3" || fail "no reason for the refused link: $(cat "$tmp/out3")"
grep -q "Login url=" "$tmp/c/log.log" && fail "a refused link logged in"

echo "login end to end: all checks passed"
