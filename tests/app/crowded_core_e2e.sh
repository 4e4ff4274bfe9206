#!/bin/sh
# End to end on an X display with the first processor crowded by other programs: with
# twelve busy processes bound to the first processor, the console's window answers the
# window manager's ping throughout a chat whose visitor writes every second, without the
# GUI thread keeping from its events for more than 0.5 s once its waits for a processor are
# taken out (the ping's "kept", times the build's wait scale), and SIGTERM ends the console
# with the logout sent (sigterm_ends). Prints the pings' longest answer and longest kept,
# and the time SIGTERM took.
# Usage: crowded_core_e2e.sh <velquin executable> <velquin_simserver executable>
#        <velquin_window_ping executable>
set -u
exe="$1"
sim="$2"
ping="${3:-}"
. "$(dirname "$0")/e2e_support.sh"
# TERM, so that each busy process's time limit (timeout) passes it on when the script ends.
e2e_begin TERM

own_x 440

allowed_of() { sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null; }
whole=$(allowed_of $$)
[ "$whole" != "0" ] || skip "only the first processor is here"
case ",$whole," in *,0,* | *,0-*) ;; *) skip "the first processor is not one this test may use ($whole)" ;; esac

# The visitor's picture names the server's own address, so its port is chosen here (a few
# tries on loopback, should one be taken). The chat page asks for the picture once it has
# drawn the visitor's lines: the sign that the page shows. The visitor writes on, a line a
# second, while the first processor is crowded.
start_sim() {
    cat >"$tmp/scenario" <<SCRIPT
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
serve /files/shown.png image/png
drawn
end
at 500 send 803 @v1 etm=\$now
at 1s send 802 @v1 oid=\$me stm=\$now mid=rec-v1
at 2s send 813 fid=v1 text="您好，请问在吗？"
at 3s send 835 pid=v1 ptp=2 fid=f1 fna="shown.png" furl="http://127.0.0.1:$port/files/shown.png" fsz=6 ftp=png act=0
every 1s from 4s times 300 send 813 fid=v1 text="第\$i句：我想问一下发货的时间"
SCRIPT
    "$sim" --port "$port" --scenario-file "$tmp/scenario" --log "$tmp/requests.log" \
        --poll-hold 2000 >"$tmp/sim.out" 2>&1 &
}
sim_on_port start_sim

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# Logged in, the visitor's chat page drawn.
shown() { grep -q "GET /files/shown.png" "$tmp/requests.log" 2>/dev/null || ! console_alive; }
wait_for 120 shown
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
grep -q "GET /files/shown.png" "$tmp/requests.log" ||
    fail "the chat page never showed the visitor's picture: $(tail -n 20 "$tmp/out")"

ping_start "$ping"

# Twelve busy processes on the first processor, each ended after a minute (times the wait
# scale, as the waits of the chat below) at the latest, should the script not end them.
i=0
while [ $i -lt 12 ]; do
    timeout $((60 * scale)) taskset -c 0 sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done

# The chat goes on while they run: the visitor's lines arrive poll after poll.
polls_on 10 "while the first processor was crowded"

ping_end
grep "^stop" "$tmp/ping.out"
answered=$(sed -n 's/^pings \([0-9]*\) .*/\1/p' "$tmp/ping.out")
longest=$(sed -n 's/^pings [0-9]* longest \([0-9]*\) .*/\1/p' "$tmp/ping.out")
kept=$(sed -n 's/^pings [0-9]* longest [0-9]* kept \([0-9]*\)$/\1/p' "$tmp/ping.out")
kept_bound=$((500 * scale))
echo "crowded first processor end to end: $answered pings, the longest answer $longest ms," \
    "the longest kept $kept ms (the bound $kept_bound ms)"

sigterm_ends
echo "crowded first processor end to end: SIGTERM took $took ms, $waited ms of it waiting on" \
    "anything but a processor"
[ "$kept" -le "$kept_bound" ] || fail "the window's GUI thread kept from its events for $kept ms"
echo "crowded first processor end to end: all checks passed"
