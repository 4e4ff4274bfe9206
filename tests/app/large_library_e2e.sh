#!/bin/sh
# End to end on an X display: the server announces a 60 MB company FAQ file, and later a
# newer one of the same library. While the console downloads and reads them its window
# answers a ping from outside within 0.2 s every time (the file is read on the download's
# thread, never on the GUI thread), the file lands in the library's cache, and SIGTERM
# while the newer file is being read ends the console within 3 s with the logout sent.
# Prints the window's longest answer time ("longest stop").
# Usage: large_library_e2e.sh <velquin executable> <velquin_simserver executable>
#        <velquin_window_ping executable>
set -u
exe="$1"
sim="$2"
ping="${3:-}"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

own_x 440

# The library: 300 folders of 100 entries, each answer a little over 2 KB of mixed text:
# 60 MB in all.
library="$tmp/library.xml"
awk 'BEGIN {
    chunk = "您好，这是一条常用回复。The answer to a frequent question, with <b>markup</b> &amp; more. ";
    text = "";
    while (length(text) < 2000) text = text chunk;
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><msg tp=\"816\" tm=\"9\" ver=\"60\">";
    for (d = 1; d <= 300; d++) {
        printf "<dir na=\"目录%d\">", d;
        for (f = 1; f <= 100; f++)
            printf "<faq id=\"%d-%d\" ft=\"问题 %d-%d\" oid=\"op1\">%s</faq>", d, f, d, f, text;
        printf "</dir>";
    }
    printf "</msg></content>";
}' >"$library"
size=$(wc -c <"$library")
[ "$size" -ge 60000000 ] || fail "the library file has only $size bytes"

# The notices name the server's own address, so its port is chosen here (a few tries on
# loopback, should one be taken). The first notice comes once the window has settled and
# is being pinged; the newer one well after the first file was read.
first=$((10 * scale))
second=$((first + 20 * scale))
started=""
for try in 1 2 3 4 5; do
    port=$((20000 + ($$ * 13 + try * 1877) % 30000))
    cat >"$tmp/scenario" <<SCRIPT
at ${first}s send 863 cid=demo ft=0 furl="http://127.0.0.1:$port/faq/big1.xml"
at ${second}s send 863 cid=demo ft=0 furl="http://127.0.0.1:$port/faq/big2.xml"
SCRIPT
    "$sim" --port "$port" --scenario-file "$tmp/scenario" --log "$tmp/requests.log" \
        --poll-hold 1000 --file /faq/big1.xml "$library" --file /faq/big2.xml "$library" \
        >"$tmp/sim.out" 2>&1 &
    simpid=$!
    if wait_for 20 sim_address "$tmp/sim.out"; then
        started=1
        pids="$pids $simpid"
        break
    fi
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
done
[ -n "$started" ] || fail "the simulated server did not start: $(cat "$tmp/sim.out")"

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The window has settled once the channel polls; the pings begin before the first notice.
polled() { [ "$(polls_now)" -ge 2 ] || ! console_alive; }
wait_for 60 polled
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
"$ping" "$pid" $((30 * scale)) >"$tmp/ping.out" 2>&1 &
pingpid=$!
pids="$pids $pingpid"
found_window() { grep -q "^window" "$tmp/ping.out" || ! kill -0 "$pingpid" 2>/dev/null; }
wait_for 30 found_window
grep -q "^window" "$tmp/ping.out" || fail "no window to ping: $(cat "$tmp/ping.out")"
grep -q "GET /faq/big1.xml" "$tmp/requests.log" &&
    fail "the library file was asked for before the window was pinged"

asked() { grep -q "GET /faq/$1" "$tmp/requests.log" 2>/dev/null || ! console_alive; }
cache="$tmp/c/Cache/demofaq.cache"
# The whole file is in place: the download read it and swapped it in.
in_place() {
    [ "$(wc -c <"$cache" 2>/dev/null || echo 0)" = "$size" ] &&
        ! ls "$tmp/c/Cache/" | grep -q "\.part" || ! console_alive
}
wait_for 60 asked big1.xml
wait_for 60 in_place
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
[ "$(wc -c <"$cache")" = "$size" ] || fail "the library file did not reach its cache"
# The pane shows the new library right after; the pings go on meanwhile.
sleep 3
polls_on 1 "after the library file"

# The newer file: SIGTERM comes once it has arrived whole and is being read (its
# temporary file is complete and has not replaced the cache yet).
wait_for 60 asked big2.xml
being_read() {
    for part in "$tmp/c/Cache/"*.part*; do
        [ -f "$part" ] && [ "$(wc -c <"$part")" = "$size" ] && return 0
    done
    ! console_alive
}
wait_for 60 being_read
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
kill -TERM "$pingpid"
wait "$pingpid"
longest=$(sed -n 's/^pings [0-9]* longest \([0-9]*\)$/\1/p' "$tmp/ping.out")
[ -n "$longest" ] || fail "the ping ended without a figure: $(cat "$tmp/ping.out")"
sigterm_ends 3000
echo "large library end to end: $(tail -n 1 "$tmp/ping.out") ms; SIGTERM took $took ms"
[ "$longest" -le 200 ] || fail "the window did not answer for $longest ms"
echo "large library end to end: all checks passed"
