#!/bin/sh
# End to end on an X display: the built program, started with a "velquin:" link against the
# simulated server playing its scenario fast, logs in by itself, shows the main window and
# follows the scenario (long polls carry its visitors and operators, the console answers the
# keep-alive probe); SIGTERM (the desktop session ending) quits as the quit command does,
# without questions: the server sees the logout and the program ends with 0.
# Usage: scenario_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin TERM

own_x 200

"$sim" --port 0 --scenario --time-scale 10 --log "$tmp/requests.log" >"$tmp/sim.out" 2>&1 &
pids="$pids $!"
wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The scenario plays: polls go on after the first batches, and the window asked for the
# visitor-information address and the plug-in list as it was created. The login alone (the
# link's 2-second delay, the web engine's start) takes a sanitized console on two busy
# cores well over half a minute; the wait ends at the eighth poll.
polls=0
played() {
    polls=$(grep -c "cmd=303" "$tmp/requests.log" 2>/dev/null)
    [ "${polls:-0}" -ge 8 ] && return 0
    # A console that ended by itself has nothing more to show.
    ! kill -0 "$pid" 2>/dev/null
}
wait_for 120 played
[ "${polls:-0}" -ge 8 ] || fail "the scenario did not play ($polls polls): $(cat "$tmp/out")"
grep -q "cmd=345" "$tmp/requests.log" || fail "the main window did not ask for the visitor-information page"
grep -q "/plugins/toolButtons.xml" "$tmp/requests.log" || fail "the plug-in list was not read"
kill -0 "$pid" 2>/dev/null || fail "the console ended by itself: $(cat "$tmp/out")"

kill -TERM "$pid"
wait_for 30 process_ended "$pid" || fail "the console still runs after SIGTERM: $(tail -n 20 "$tmp/out")"
reap "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code after SIGTERM: $(cat "$tmp/out")"
# The server writes its log every 100 ms.
wait_for 5 grep -q "cmd=302" "$tmp/requests.log" || fail "SIGTERM ended the console without a logout"
echo "scenario end to end: all checks passed"
