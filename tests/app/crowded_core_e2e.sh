#!/bin/sh
# End to end on an X display with the first processor crowded by other programs: the
# console's own threads stay bound to the first processor, while the web engine's helper
# processes run on every processor the test may use; with twelve busy processes bound to the
# first processor, SIGTERM still ends the console within 3 seconds with the logout sent.
# Usage: crowded_core_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
# TERM, so that each busy process's time limit (timeout) passes it on when the script ends.
e2e_begin TERM

own_x 440

allowed_of() { sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null; }
whole=$(allowed_of $$)
[ "$whole" != "0" ] || skip "only the first processor is here"
case ",$whole," in *,0,* | *,0-*) ;; *) skip "the first processor is not one this test may use ($whole)" ;; esac

cat >"$tmp/scenario" <<'SCRIPT'
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
at 500 send 803 @v1 etm=$now
at 1s send 802 @v1 oid=$me stm=$now mid=rec-v1
at 2s send 813 fid=v1 text="您好，请问在吗？"
SCRIPT
"$sim" --port 0 --scenario-file "$tmp/scenario" --log "$tmp/requests.log" --poll-hold 2000 \
    >"$tmp/sim.out" 2>&1 &
pids="$pids $!"
wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# Every process started by PID, at any depth: the engine's helpers, of which the zygote
# forks the pages' renderers.
descendants() {
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}
# A renderer shows a page: a process that a helper of the console forked.
renderer_up() {
    for child in $(pgrep -P "$pid"); do
        pgrep -P "$child" >/dev/null && return 0
    done
    ! console_alive
}

# Logged in, the visitor's chat page shown by a renderer, the channel polling.
wait_for 120 renderer_up
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
renderer_up || fail "no page renderer started: $(tail -n 20 "$tmp/out")"
polls_on 1 "after the chat page showed"

# The console's own threads run on the first processor.
for task in /proc/"$pid"/task/*; do
    own=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' "$task/status" 2>/dev/null)
    [ -z "$own" ] || [ "$own" = 0 ] || fail "the console's thread ${task##*/} runs on $own, not on 0"
done

# Twelve busy processes on the first processor, each ended after a minute at the latest.
i=0
while [ $i -lt 12 ]; do
    timeout 60 taskset -c 0 sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done
sleep 1

# The engine's helpers run on every processor, as the test does.
helpers=0
for p in $(descendants "$pid"); do
    cpus=$(allowed_of "$p")
    [ -n "$cpus" ] || continue
    [ "$cpus" = "$whole" ] ||
        fail "the helper $(tr '\0' ' ' <"/proc/$p/cmdline" | cut -c1-80) runs on $cpus, not on $whole"
    helpers=$((helpers + 1))
done
[ "$helpers" -ge 2 ] || fail "$helpers helper processes of the web engine found"

sigterm_ends 3000
echo "crowded first processor end to end: $helpers helpers on $whole; SIGTERM took $took ms; all checks passed"
