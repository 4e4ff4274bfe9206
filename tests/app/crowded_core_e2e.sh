#!/bin/sh
# End to end on an X display with the first processor crowded by other programs: twelve busy
# processes bound to the first processor, and a chat whose visitor writes every second.
# The console binds itself to no processor, and the web engine's helper processes it starts
# are bound to none either: once the chat page shows, and again while the first processor
# is crowded, every thread of the console and of its descendants may run on every processor
# this script may run on. A console bound to the first processor (the start-up once bound
# the whole process to it) fails here, whatever bound it: the binding itself is what is
# read, not its effect. Its effect was the window answering late beside the busy processes,
# but not late enough to tell from a loaded machine's pauses: a bound console answered
# within 0.6 s in the optimised build on an idle machine, and within 6 s in the sanitizer
# build on a loaded one.
# The window still answers the window manager's ping throughout the crowded chat, without
# the GUI thread keeping from its events for more than 0.5 s once its waits for a processor
# are taken out (the ping's "kept": those waits are the machine's and the crowding's, so
# this check holds the GUI thread's own work and waits, not the binding), and SIGTERM ends
# the console with the logout sent (sigterm_ends). Prints the threads checked, the pings'
# longest answer and longest kept, and the time SIGTERM took.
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
[ -n "$whole" ] || fail "the processors this script may run on cannot be read"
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

# free_threads WHEN: every thread of the console and of its descendants may run on every
# processor this script may run on ($whole); else the test fails, naming each thread that
# may not, and WHEN. Prints how many threads of how many processes it read.
free_threads() {
    PYTHONPATH="$e2e_tools" python3 - "$pid" "$whole" "$1" <<'PY' || fail "threads bound $1"
import os, sys

from process_family import family

console, whole, when = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def processors(listed):
    found = set()
    for part in listed.split(","):
        first, _, last = part.partition("-")
        found.update(range(int(first), int(last or first) + 1))
    return found


wanted, threads, processes, bound = processors(whole), 0, 0, []
for p in family(console):
    try:
        tids = os.listdir("/proc/%d/task" % p)
        with open("/proc/%d/comm" % p) as f:
            name = f.read().strip()
    except OSError:
        continue
    processes += 1
    for t in tids:
        try:
            with open("/proc/%d/task/%s/status" % (p, t)) as f:
                status = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
        except OSError:
            continue
        threads += 1
        allowed = status.get("Cpus_allowed_list", "").strip()
        if not allowed or not wanted <= processors(allowed):
            bound.append("%s %d, thread %s (%s): %s" % (
                name, p, t, status.get("Name", "?").strip(), allowed or "nothing readable"))
print("threads %s: %d of %d processes read, %d of them may not run on %s" % (
    when, threads, processes, len(bound), whole))
for line in bound:
    print("bound: " + line)
if bound or processes == 0:
    sys.exit(1)
PY
}

# Logged in, the visitor's chat page drawn.
shown() { grep -q "GET /files/shown.png" "$tmp/requests.log" 2>/dev/null || ! console_alive; }
wait_for 120 shown
console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
grep -q "GET /files/shown.png" "$tmp/requests.log" ||
    fail "the chat page never showed the visitor's picture: $(tail -n 20 "$tmp/out")"
free_threads "once the chat page showed"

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
free_threads "while the first processor was crowded"

ping_end
grep "^stop" "$tmp/ping.out"
answered=$(sed -n 's/^pings \([0-9]*\) .*/\1/p' "$tmp/ping.out")
longest=$(sed -n 's/^pings [0-9]* longest \([0-9]*\) .*/\1/p' "$tmp/ping.out")
kept=$(sed -n 's/^pings [0-9]* longest [0-9]* kept \([0-9]*\)$/\1/p' "$tmp/ping.out")
kept_bound=$((500 * scale))
echo "crowded first processor end to end: $answered pings, the longest answer $longest ms," \
    "the longest kept $kept ms (the bound $kept_bound ms)"

sigterm_ends
echo "crowded first processor end to end: $quit_judged"
[ "$kept" -le "$kept_bound" ] || fail "the window's GUI thread kept from its events for $kept ms"
echo "crowded first processor end to end: all checks passed"
