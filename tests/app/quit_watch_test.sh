#!/bin/sh
# The quit check of the end-to-end scripts (quit_watch) against stand-ins that quit in known
# ways: it counts as sleep a sleep after threads that waited for a processor side by side,
# and the time a process lives on after its main thread has ended, but not a join of a
# thread woken to end. And the scripts' end (e2e_end) kills a process that takes no notice
# of TERM, rather than waiting for it without end. The bounds leave a busy machine room: a
# sleep of 3 s is seen when 1.5 s of it are counted (the crowd's threads may take 2 s of its
# 4-s sleep), and a sound quit passes when its main thread slept 1 s at most.
# Usage: quit_watch_test.sh <velquin_quit_stand_in executable>
set -u
stand_in="$1"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

status=0
# watched WAY SECONDS FIGURE LEAST MOST WHAT: the stand-in quits by WAY (SECONDS); the
# figure FIGURE of quit_watch lies between LEAST and MOST, else the test fails, naming WHAT.
watched() {
    "$stand_in" "$1" "$2" >"$tmp/stand_in.out" 2>&1 &
    pid=$!
    pids="$pids $pid"
    wait_for 10 grep -q "^ready" "$tmp/stand_in.out" || fail "$6: the stand-in did not start: $(cat "$tmp/stand_in.out")"
    quit_watch 30 >"$tmp/quit.watch" || fail "$6: $(cat "$tmp/quit.watch")"
    wait "$pid"
    figure=$(sed -n "s/.* $3 \([0-9]*\).*/\1/p" "$tmp/quit.watch")
    if [ "${figure:-0}" -lt "$4" ] || [ "${figure:-0}" -gt "$5" ]; then
        echo "FAIL: $6: $3 $figure, not $4-$5: $(cat "$tmp/quit.watch")"
        status=1
    else
        echo "$6: $(cat "$tmp/quit.watch")"
    fi
}

#       way    seconds figure least most   what
watched join   0       slept  0     1000   "a join of a thread woken to end"
watched sleep  3       slept  1500  999999 "a sleep"
watched crowd  4       slept  1500  999999 "a sleep after 50 threads that waited for a processor side by side"
watched orphan 3       slept  1500  999999 "a thread that keeps the process alive after its main thread ended"

# A script begun with e2e_begin TERM whose process takes no notice of TERM: its end kills
# the process 10 s after TERM. The script is given 30 s, should its end wait for ever.
cat >"$tmp/deaf.sh" <<SCRIPT
. "$(dirname "$0")/e2e_support.sh"
e2e_begin TERM
"$stand_in" deaf >"\$tmp/deaf.out" 2>&1 &
pids="\$pids \$!"
echo "\$!"
wait_for 10 grep -q "^ready" "\$tmp/deaf.out"
SCRIPT
began=$(uptime_cs)
deaf=$(timeout 30 sh "$tmp/deaf.sh" | sed -n 1p)
took=$(($(uptime_cs) - began))
if [ -z "$deaf" ] || ! process_ended "$deaf"; then
    echo "FAIL: the end of a script left behind a process that takes no notice of TERM"
    [ -z "$deaf" ] || kill -KILL "$deaf" 2>/dev/null
    status=1
elif [ "$took" -lt 1000 ]; then
    echo "FAIL: the process that should take no notice of TERM ended in $((took * 10)) ms"
    status=1
elif [ "$took" -gt 2000 ]; then
    echo "FAIL: the end of a script waited $((took * 10)) ms for a process that takes no notice of TERM"
    status=1
else
    echo "a script's end killed a process that took no notice of TERM, after $((took * 10)) ms"
fi
[ "$status" = 0 ] && echo "all checks passed"
exit "$status"
