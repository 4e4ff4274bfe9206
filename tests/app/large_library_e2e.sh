#!/bin/sh
# End to end on an X display: the server announces a 60 MB company FAQ file, and once the
# pane took it in a newer one of the same library. While the console downloads and reads
# them its window keeps answering a ping from outside: the file is read on the download's
# thread, never on the GUI thread. Reading it there stopped the window for minutes in the
# sanitizer build and seconds in the optimised one. A stop is judged by what the ping calls
# "kept": the stop less the GUI thread's waits for a processor (and the ping's own), which
# are a loaded machine's; what is left is the time the GUI thread ran or waited on
# something else. The quit's measure, the time in which no thread of the console ran or
# waited for a processor, would not see this fault: a GUI thread that reads the file runs.
# The check fails on a stop that kept the GUI thread over 1.5 s (times the build's wait
# scale), well clear of the pane's own rebuild. The file lands in the library's cache, and
# SIGTERM while the newer file is being read ends the console with the logout sent
# (sigterm_ends). Prints the window's stops, the longest kept while the files were read and
# the longest while the pane took the new library in (its tree of 30,000 entries).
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
# loopback, should one be taken). The script sends each notice when it is ready for it
# (sim_step): the first once the window is pinged, the newer one once the pane took the
# first library in.
start_sim() {
    cat >"$tmp/scenario" <<SCRIPT
on 9901 send 863 cid=demo ft=0 furl="http://127.0.0.1:$port/faq/big1.xml"
on 9902 send 863 cid=demo ft=0 furl="http://127.0.0.1:$port/faq/big2.xml"
SCRIPT
    "$sim" --port "$port" --scenario-file "$tmp/scenario" --log "$tmp/requests.log" \
        --poll-hold 1000 --file /faq/big1.xml "$library" --file /faq/big2.xml "$library" \
        >"$tmp/sim.out" 2>&1 &
}
sim_on_port start_sim

program_folder "$tmp/c" "$exe" "$url"
# The console's debug output (in $tmp/out) says when the GUI thread begins to take a
# library in.
VELQUIN_DEBUG_OUTPUT=1 "$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" \
    >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The window has settled once the channel polls; the pings begin before the first notice.
polled() { [ "$(polls_now)" -ge 2 ] || ! console_alive; }
wait_for 60 polled
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
ping_start "$ping"

asked() { grep -q "GET /faq/$1" "$tmp/requests.log" 2>/dev/null || ! console_alive; }
cache="$tmp/c/Cache/demofaq.cache"
# bytes FILE: the size of FILE, 0 when there is none.
bytes() { stat -c %s "$1" 2>/dev/null || echo 0; }
# The whole file is in place: the download read it and swapped it in.
in_place() {
    [ "$(bytes "$cache")" = "$size" ] && ! ls "$tmp/c/Cache/" | grep -q "\.part" ||
        ! console_alive
}
now() { date +%s.%N; }
sim_step 9901
wait_for 60 asked big1.xml
asking=$(now)
wait_for 60 in_place
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
[ "$(bytes "$cache")" = "$size" ] || fail "the library file did not reach its cache"
# The file replaced the cache (its change time) just before the window was handed the
# library.
swapped=$(stat -c %.9Z "$cache")
# The GUI thread takes the library in and the pane fills its tree in one go: once the window
# answers a ping sent after the GUI thread began, the pane holds the library. The channel
# polls on meanwhile.
taking_in() { grep -q "开始更新常用语OnUpdateFaqTree0" "$tmp/out" || ! console_alive; }
wait_for 60 taking_in
grep -q "开始更新常用语OnUpdateFaqTree0" "$tmp/out" ||
    fail "the window never took the library in: $(tail -n 20 "$tmp/out")"
kill -USR1 "$pingpid"
answered_after() { grep -q "^answered" "$tmp/ping.out" || ! kill -0 "$pingpid" 2>/dev/null; }
wait_for 60 answered_after
grep -q "^answered" "$tmp/ping.out" ||
    fail "the window did not answer after taking the library in: $(cat "$tmp/ping.out")"
polls_on 1 "after the library file"

# The newer file, announced now: SIGTERM comes once it has arrived whole and is being read
# (its temporary file is complete and has not replaced the cache yet).
settled=$(now)
sim_step 9902
being_read() {
    for part in "$tmp/c/Cache/"*.part*; do
        [ "$(bytes "$part")" = "$size" ] && return 0
    done
    ! console_alive
}
wait_for 60 asked big2.xml
wait_for 60 being_read
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
ping_end
stop_bound=$((1500 * scale))
# The longest kept of a stop the ping saw that began while the files were downloaded and read
# ("read": from the first request for a file on, but for the swap) or while the pane took
# the first library in ("swap"). The script sees a request up to a few tenths of a second
# late; seen later on a loaded machine, it only leaves the download's first moments out.
stops() {
    awk -v asking="$asking" -v from="$swapped" -v to="$settled" -v want="$1" '
        /^stop / { began = $5 - $2 / 1000; swap = began >= from && began < to;
                   read = began >= asking - 0.3 && !swap;
                   if (((want == "swap") ? swap : read) && $7 > max) max = $7 }
        END { print max + 0 }' "$tmp/ping.out"
}
reading=$(stops read)
swapping=$(stops swap)
echo "first file asked for at $asking, in place at $swapped; newer file from $settled"
grep "^stop" "$tmp/ping.out"
echo "large library end to end: the longest kept $reading ms while the files were read," \
    "$swapping ms while the pane took the library in (the bound $stop_bound ms)"
sigterm_ends
echo "large library end to end: $quit_judged"
[ "$reading" -le "$stop_bound" ] || fail "the window's GUI thread kept from its events for $reading ms"
echo "large library end to end: all checks passed"
