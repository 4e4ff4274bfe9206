#!/bin/sh
# The quit check of the end-to-end scripts (quit_watch, judged by quit_judge) against
# stand-ins that quit in known ways: it counts as sleep a sleep after threads that waited
# for a processor side by side, the time a process lives on after its main thread has
# ended and the time a main thread that lowered its priority does not run, but not a join
# of a thread woken to end; a quit that yields in a loop, on its main thread or on a thread
# that outlives it, breaks the scripts' timeslice bound, one whose main thread waits for a
# lock held by a thread that yields in a loop their bound of sleep, and one that spins
# their bound of processor time. And the scripts' end (e2e_end) kills a process that
# takes no notice of TERM, rather than waiting for it without end, and signals no process
# that the script has waited for, whose number another program may have taken. The
# figures' ranges leave a busy machine room: a sleep of 3 s is seen when 1.5 s of it are
# counted (the crowd's threads may take 2 s of its 4-s sleep), and a sound quit passes
# when its main thread slept 1 s at most.
# Usage: quit_watch_test.sh <velquin_quit_stand_in executable>
set -u
stand_in="$1"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

status=0
# quit WAY SECONDS WHAT: the stand-in quits by WAY (SECONDS), followed by quit_watch, whose
# figures are then in $tmp/quit.watch; the test fails, naming WHAT, when it could not follow.
quit() {
    "$stand_in" "$1" "$2" >"$tmp/stand_in.out" 2>&1 &
    pid=$!
    pids="$pids $pid"
    wait_for 10 grep -q "^ready" "$tmp/stand_in.out" || fail "$3: the stand-in did not start: $(cat "$tmp/stand_in.out")"
    quit_watch $((30 * scale)) >"$tmp/quit.watch" || fail "$3: $(cat "$tmp/quit.watch")"
    reap "$pid"
}

# watched WAY SECONDS FIGURE LEAST MOST WHAT: the stand-in quits by WAY (SECONDS); the
# figure FIGURE of quit_watch lies between LEAST and MOST, else the test fails, naming WHAT.
watched() {
    quit "$1" "$2" "$6"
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

# judged WAY SECONDS BOUND WHAT: the stand-in quits by WAY (SECONDS); the scripts' judge
# (quit_judge) finds the bound BOUND broken, or none when BOUND is "-", else the test fails,
# naming WHAT. Each quit breaks its bound on an idle machine as on a busy one: the yielding
# stand-ins take turns on one processor, so that every yield begins a timeslice, until
# 10,000 have begun, which takes well under a second when idle; beside 16 busy processes
# the turns came at 130-500 a second at times, so they end after 7 s times the wait scale,
# with 2.5 times the bound at the least. The lowered main threads and the lock's yielding
# holder work beside a busy process on their processor, the holder a few microseconds a
# turn. The spin outlasts its bound by a second; the lowered work and the held lock outlast
# theirs by four.
judged() {
    quit "$1" "$2" "$4"
    quit_judge "$tmp/quit.watch"
    case " ${quit_broken:--} " in
        *" $3 "*) echo "$4: bounds broken: ${quit_broken:-none}: $(cat "$tmp/quit.watch")" ;;
        *)
            echo "FAIL: $4: bounds broken: ${quit_broken:-none}, not $3: $quit_failure"
            status=1
            ;;
    esac
}

yielding=$((7 * scale))
spin=$((quit_run_limit * scale / 1000 + 1))
overlong=$((quit_wait_limit * scale / 1000 + 4))
#      way          seconds     bound   what
judged join         0           -       "a join of a thread woken to end"
judged yield        "$yielding" slices  "a main thread that yields in a loop"
judged orphan-yield "$yielding" slices  "a thread that yields in a loop after the main thread ended"
judged lock-yield   "$overlong" slept   "a main thread that waits for a lock held by a thread that yields in a loop beside a busy process"
judged spin         "$spin"     ran     "a main thread that spins"
judged nice         "$overlong" slept   "a main thread that lowers itself to nice 19 and works beside a busy process"
judged idle         "$overlong" slept   "a main thread that lowers itself to the idle class and works beside a busy process"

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

# A script that has waited for a process, with "wait" or with reap, whose number another
# program has taken since: its end leaves that program alone. In a process namespace of
# their own, where nothing else starts a process, the program takes the number as the next
# one given out (ns_last_pid); the script waits on pipes, which start no process, until
# then, and has no watchdog, whose sleeps would. Should it hang, the time-out ends the
# namespace and all in it: by KILL, as unshare and the namespace's first process take no
# notice of TERM.
cat >"$tmp/waited.sh" <<SCRIPT
. "$(dirname "$0")/e2e_support.sh"
e2e_begin TERM
true &
pids="\$pids \$!"
\$1 "\$!"
echo "\$!" >"\$2/number"
read -r _ <"\$2/taken"
SCRIPT
cat >"$tmp/reused.sh" <<'SCRIPT'
# reused.sh WAIT FOLDER: the script waited.sh, which waits by WAIT, against a program that
# takes the number it waited for; says "spared" or "signalled", or why it could not tell.
rm -f "$2/number" "$2/taken"
mkfifo "$2/number" "$2/taken"
VELQUIN_TEST_TIME_LIMIT="" sh "$2/waited.sh" "$1" "$2" &
script=$!
read -r number <"$2/number"
{ echo $((number - 1)) >/proc/sys/kernel/ns_last_pid; } 2>/dev/null
sleep 30 &
other=$!
echo >"$2/taken"
wait "$script"
# The script's end signals by TERM; the program still runs when KILL ends it here.
kill -KILL "$other" 2>/dev/null
wait "$other" 2>/dev/null
case "$(kill -l $?):$other" in
    "KILL:$number") echo "spared" ;;
    "TERM:$number") echo "signalled" ;;
    *) echo "not checked: the program took the number $other, not $number" ;;
esac
SCRIPT
for how in wait reap; do
    reused=$(timeout -k 5 30 unshare --pid --kill-child --mount-proc sh "$tmp/reused.sh" "$how" "$tmp" 2>&1)
    [ $? -lt 124 ] || reused="timed out"
    case $reused in
        spared) echo "a script's end left alone the program that took the number of a process it waited for ($how)" ;;
        signalled | "timed out")
            echo "FAIL: a script's end beside a program that took the number of a process it waited for ($how): $reused"
            status=1
            ;;
        *) echo "not checked: a script's end beside a program that took the number of a process it waited for ($how): $reused" ;;
    esac
done

[ "$status" = 0 ] && echo "all checks passed"
exit "$status"
