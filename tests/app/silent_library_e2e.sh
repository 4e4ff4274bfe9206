#!/bin/sh
# End to end on an X display: the server announces 500 library files (company and personal
# FAQ by turns) at an address that takes every connection and never answers. With the usual
# limit of 1,024 open files the console keeps its threads and open files few, the channel
# polls on, and SIGTERM still ends it with the logout sent, its main thread asleep for at most
# 2 s (times the build's wait scale) (sigterm_ends).
# Usage: silent_library_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

own_x 420

notices=500
# The notices name the silent peer's port, so both ports are chosen here (a few tries on
# loopback, should one be taken). An idle poll is held 2 s, so that the polls after the
# notices come within the wait's limit.
start_sim() {
    {
        i=1
        while [ $i -le $notices ]; do
            echo "def f$i ft=$((i % 2)) furl=\"http://127.0.0.1:$silent/faq/lib$i.xml\""
            i=$((i + 1))
        done
        echo "at 3s send 863 cid=demo @f*"
    } >"$tmp/scenario"
    "$sim" --port "$port" --scenario-file "$tmp/scenario" --log "$tmp/requests.log" \
        --silent "$silent" --poll-hold 2000 >"$tmp/sim.out" 2>&1 &
}
sim_on_port start_sim

program_folder "$tmp/c" "$exe" "$url"
(ulimit -n 1024 && exec "$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo") \
    >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The notices arrive and their downloads begin, up to the last one's; the channel polls on
# after them.
asked() { grep -c "^silent GET /faq/" "$tmp/requests.log" 2>/dev/null; }
last_asked() {
    grep -q "^silent GET /faq/lib$notices.xml" "$tmp/requests.log" 2>/dev/null ||
        ! kill -0 "$pid" 2>/dev/null
}
wait_for 120 last_asked
grep -q "^silent GET /faq/lib$notices.xml" "$tmp/requests.log" ||
    fail "the last library file was never asked for ($(asked) were): $(tail -n 20 "$tmp/out")"
polls_on 3 "after the notices"

threads=$(sed -n 's/^Threads:[[:space:]]*//p' "/proc/$pid/status")
files=$(ls "/proc/$pid/fd" | wc -l)
echo "after $notices never-answered library files ($(asked) asked for): $threads threads, $files open files"
# Without a bound each notice held a thread and a connection of its own.
[ "$threads" -le 150 ] || fail "$threads threads"
[ "$files" -le 300 ] || fail "$files open files"
grep -q "Too many open files" "$tmp/out" && fail "the console ran out of files"

sigterm_ends
echo "silent library files end to end: $quit_judged; all checks passed"
