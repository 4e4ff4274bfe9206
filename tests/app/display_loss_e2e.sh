#!/bin/sh
# End to end on an X display of its own: the built program logs in to the simulated chat
# server with a "velquin:" link and polls; then the X server dies under it (as when the
# remote desktop or the login session closes). The console must not stay behind without a
# window, still polling and keeping the operator online: it logs out (the server's request
# log shows the logout) and ends by itself.
# Usage: display_loss_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
tmp=$(mktemp -d)
pid=""
xpid=""
simpid=""
cleanup() {
    [ -z "${watchdog:-}" ] || kill "$watchdog" 2>/dev/null
    for p in $pid $simpid; do kill -KILL "$p" 2>/dev/null; done
    for p in $pid $simpid; do wait "$p" 2>/dev/null; done
    end_x
    rm -rf "$tmp"
}
trap cleanup EXIT
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
export VELQUIN_NONINTERACTIVE=1 QTWEBENGINE_DISABLE_SANDBOX=1
. "$(dirname "$0")/e2e_support.sh"
time_limit

own_x 300

# Every long poll is held ten minutes: the console's end cannot come from a poll's answer.
"$sim" --port 0 --log "$tmp/requests.log" --poll-hold 600000 >"$tmp/sim.out" 2>&1 &
simpid=$!
wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=gone/companyID=gonecorp" >"$tmp/out" 2>&1 &
pid=$!

# Logged in, the main window up and its channel polling.
polled_or_ended() {
    grep -q "cmd=303" "$tmp/requests.log" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null
}
wait_for 60 polled_or_ended
grep -q "cmd=303" "$tmp/requests.log" 2>/dev/null ||
    fail "the channel never polled: $(cat "$tmp/out") $(cat "$tmp/c/log.log" 2>/dev/null)"
kill -0 "$pid" 2>/dev/null || fail "the console ended before the display did: $(cat "$tmp/out")"
grep -q "cmd=302" "$tmp/requests.log" && fail "a logout before the display ended"

# The X server ends under the console, as when the session ends.
end_x

# The console's own bound is about 2 s (the logout's limit); this test only tells an ending
# program from one that stays: its bound is generous, for a loaded machine.
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 30 ended
if kill -0 "$pid" 2>/dev/null; then
    polls=$(grep -c "cmd=303" "$tmp/requests.log")
    fail "the console stayed after its display ended ($polls polls so far): $(tail -n 20 "$tmp/out")"
fi
wait "$pid"
code=$?
pid=""
grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "a sanitizer report: $(cat "$tmp/out")"
# The end of a lost display is a failure (1), not a crash.
[ "$code" = 1 ] || fail "exit code $code after the display ended: $(tail -n 20 "$tmp/out")"
# The server writes its log every 100 ms.
wait_for 5 grep -q "cmd=302" "$tmp/requests.log" ||
    fail "the console ended without a logout: $(cat "$tmp/requests.log")"
# The settings are written back as on every other end: the login is remembered.
grep -q "^CorpIDs.0=gonecorp" "$tmp/c/Config.ini" || fail "company not remembered: $(cat "$tmp/c/Config.ini")"
echo "display loss end to end: all checks passed"
