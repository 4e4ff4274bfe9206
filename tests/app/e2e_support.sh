# Sourced by the end-to-end scripts: their start and end, their waits, the simulated
# server's address, the console's program folder, an X display of their own and the skip.

# The scripts' helper programs and modules.
e2e_tools=$(cd "$(dirname "$0")" && pwd)/tools

fail() {
    echo "FAIL: $*"
    exit 1
}

# e2e_begin [SIGNAL]: a temporary folder in $tmp and the script's processes in $pids (add
# each one started), both ended when the script ends, each process by SIGNAL (KILL unless
# named), then the X server (own_x) by end_x; no proxy; the console runs without questions
# and its web engine without a sandbox (the tests run as root).
e2e_begin() {
    tmp=$(mktemp -d)
    pids=""
    end_signal=${1:-KILL}
    trap e2e_end EXIT
    unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
    export VELQUIN_NONINTERACTIVE=1 QTWEBENGINE_DISABLE_SANDBOX=1
}

e2e_end() {
    for p in $pids; do kill -"$end_signal" "$p" 2>/dev/null; done
    for p in $pids; do wait "$p" 2>/dev/null; done
    end_x
    rm -rf "$tmp"
}

# The waits are limits, not delays: each wait ends as soon as what it waits for is there,
# and its limit grows with the build's wait scale (VELQUIN_TEST_WAIT_SCALE: the sanitizers,
# a loaded machine).
scale=${VELQUIN_TEST_WAIT_SCALE:-1}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false once SECONDS x scale passed.
wait_for() {
    wait_limit=$(($1 * scale * 10))
    shift
    wait_n=0
    until "$@"; do
        [ $wait_n -ge $wait_limit ] && return 1
        sleep 0.1
        wait_n=$((wait_n + 1))
    done
}

# sim_address FILE: true once the simulated server has printed its address into FILE (its
# output), which is then in $url.
sim_address() {
    url=$(sed -n 's/.*server at \(http:[^ ]*\).*/\1/p' "$1")
    [ -n "$url" ]
}

# sim_on_port START: the simulated server on a port of loopback chosen here, for a scenario
# that names the server's own address (a few tries, should a port be taken). Each try sets
# $port, and $silent to the port after it (for a peer that never answers), then runs START,
# which writes the scenario and starts "$sim" on them in the background, its output in
# $tmp/sim.out. The server's process is added to $pids and its address is in $url; the
# test fails when it does not start.
sim_on_port() {
    for try in 1 2 3 4 5; do
        port=$((20000 + ($$ * 13 + try * 1877) % 30000))
        silent=$((port + 1))
        "$1"
        simpid=$!
        if wait_for 20 sim_address "$tmp/sim.out"; then
            pids="$pids $simpid"
            return 0
        fi
        kill "$simpid" 2>/dev/null
        wait "$simpid" 2>/dev/null
    done
    fail "the simulated server did not start: $(cat "$tmp/sim.out")"
}

# sim_step CODE: the simulated server at $url takes a request with the command CODE, so that
# the scenario's "on CODE" reactions fire: a step the script sends once it is ready for it,
# not at a time. The request names no page of the server's (its answer is "not found"); the
# test fails when the server does not answer it.
sim_step() {
    python3 - "$url/e2e-step?cmd=$1" $((30 * scale)) <<'PY' ||
import sys, urllib.error, urllib.request
try:
    urllib.request.urlopen(sys.argv[1], timeout=int(sys.argv[2]))
except urllib.error.HTTPError:
    pass
PY
        fail "the simulated server did not take the step $1"
}

# program_folder DIR EXE URL: a program folder for the console EXE at DIR, whose Config.ini
# points at the simulated server at URL, without a proxy.
program_folder() {
    mkdir -p "$1/Data/Chat"
    cp "$2" "$1/velquin"
    printf '[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=%s\r\nCurVelquinUrlIndex=0\r\nUpdateUrl=%s/product/VelquinUpdate/VelquinUpdate.inf\r\n[Proxy]\r\nType=1\r\n' \
        "$3" "$3" >"$1/Config.ini"
}

# free_display FIRST: ":N" for the first X display number from FIRST on that no X server
# holds, so that runs side by side do not meet.
free_display() {
    n=$1
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    echo ":$n"
}

# skip REASON: ends the script as skipped: "SKIP: REASON" and exit code 77, which CTest
# reports as a skip (the tests' SKIP_RETURN_CODE), never as a pass.
skip() {
    echo "SKIP: $*"
    exit 77
}

# start_x FIRST LOG: an X server of its own on the first free display from FIRST on, its
# output in LOG, its process in $xpid; DISPLAY names it and Qt uses it. False when it did not
# start.
start_x() {
    display=$(free_display "$1")
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$2" 2>&1 &
    xpid=$!
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb
    wait_for 10 xdpyinfo >/dev/null 2>&1
}

# own_x FIRST: the test's own X server (start_x, its output in $tmp/xvfb.log, ended by
# end_x); the test is skipped without Xvfb and fails when the server does not start.
own_x() {
    command -v Xvfb >/dev/null 2>&1 || skip "no Xvfb"
    start_x "$1" "$tmp/xvfb.log"
    [ $? = 0 ] || fail "the X server did not start on $display: $(cat "$tmp/xvfb.log")"
}

# end_x: ends the X server of start_x, if it still runs, with TERM and waits for it: so it
# removes its lock file and socket, which KILL would leave, making later runs take ever
# higher display numbers.
end_x() {
    [ -n "${xpid:-}" ] || return 0
    kill -TERM "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    xpid=""
}

# The console's process ($pid), its output ($tmp/out) and the server's request log
# ($tmp/requests.log), as the scripts that start one name them.
console_alive() { kill -0 "$pid" 2>/dev/null; }
polls_now() { grep -c "cmd=303" "$tmp/requests.log"; }

# polls_on N WHILE: the console stays up and its channel sends N more polls, with no logout
# yet; else the test fails, naming WHILE.
polls_on() {
    polls_before=$(polls_now)
    polls_wanted=$1
    polled_on() { [ "$(polls_now)" -ge $((polls_before + polls_wanted)) ] || ! console_alive; }
    wait_for 30 polled_on
    console_alive || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
    [ "$(polls_now)" -ge $((polls_before + polls_wanted)) ] ||
        fail "the channel stopped polling $2"
    grep -q "cmd=302" "$tmp/requests.log" && fail "a logout before SIGTERM"
    return 0
}

# ping_start PING: the window ping PING (velquin_window_ping) on the console's window, its
# output in $tmp/ping.out and its process in $pingpid (added to $pids); the test fails when
# it finds no window. ping_end ends it; the test fails when it ended without its figures,
# the longest stop less the waits for a processor ("kept") among them.
ping_start() {
    "$1" "$pid" $((30 * scale)) >"$tmp/ping.out" 2>&1 &
    pingpid=$!
    pids="$pids $pingpid"
    # The ping's output may not be there yet.
    found_window() {
        grep -q "^window" "$tmp/ping.out" 2>/dev/null || ! kill -0 "$pingpid" 2>/dev/null
    }
    wait_for 30 found_window
    grep -q "^window" "$tmp/ping.out" || fail "no window to ping: $(cat "$tmp/ping.out")"
}

ping_end() {
    kill -TERM "$pingpid"
    wait "$pingpid"
    grep -q "^pings [0-9]* longest [0-9]* kept [0-9]*$" "$tmp/ping.out" ||
        fail "the ping ended without its figures: $(cat "$tmp/ping.out")"
}

# quit_watch LIMIT: sends SIGTERM to the console and follows it until it has ended, or for
# LIMIT seconds at most (exit code 1 then). It reads, every 10 ms or so, the state of every
# thread of the console and of its descendants (the web engine's helpers) and the time each
# has run and waited for a processor ("schedstat": cumulative nanoseconds). Between two
# readings the family waited on something other than a processor (a sleep, a join, a
# time-out, a stopped process) for the time between them less what its threads' counters
# grew by, unless a thread was running or waiting for a processor at either reading or
# ended between them: then not at all. A process that began and ended between two readings
# is not seen, but what it ran counts all the same: its parent's counter of the time its
# ended children ran grows by it. As the counters are cumulative, a reading that comes
# late on a busy machine loses nothing but resolution, and since each stretch is judged
# on its own, threads that ran side by side in one stretch cannot hide a wait in another.
# Prints "took MS waited MS readings N gap MS" (the longest time between two readings).
quit_watch() {
    PYTHONPATH="$e2e_tools" python3 - "$pid" "$1" <<'PY'
import os, signal, sys, time

from process_family import family, fields

console, limit = int(sys.argv[1]), float(sys.argv[2])
tick = 1e9 / os.sysconf("SC_CLK_TCK")


# reading(): the time, {(process, thread): (nanoseconds run and waited, on a processor or
# waiting for one)}, and whether the console still runs (a thread of it not a zombie). The
# thread "ended" of a process stands for its children that ended: the time they ran.
def reading():
    threads, running = {}, False
    for p in family(console):
        try:
            tids = os.listdir("/proc/%d/task" % p)
            ended = fields("/proc/%d/stat" % p)
            threads[(p, "ended")] = ((int(ended[13]) + int(ended[14])) * tick, False)
        except (OSError, ValueError):
            continue
        for t in tids:
            task = "/proc/%d/task/%s/" % (p, t)
            try:
                state = fields(task + "stat")[0]
                with open(task + "schedstat") as f:
                    ran, waited = f.read().split()[:2]
            except (OSError, ValueError):
                continue
            if p == console and state not in (b"Z", b"X"):
                running = True
            threads[(p, t)] = (int(ran) + int(waited), state == b"R")
    return time.monotonic(), threads, running


if not os.path.exists("/proc/self/schedstat"):
    print("this system does not count the time a thread waits for a processor (schedstat)")
    sys.exit(1)
then, before, running = reading()
if not running:
    print("the console had ended before SIGTERM")
    sys.exit(1)
os.kill(console, signal.SIGTERM)
began, waited, readings, gap = then, 0.0, 1, 0.0
while running:
    if then - began > limit:
        print("took %d waited %d readings %d gap %d: the console still runs after %d s" % (
            (then - began) * 1000, waited * 1000, readings, gap * 1000, limit))
        sys.exit(1)
    time.sleep(0.01)
    now, after, running = reading()
    readings += 1
    gap = max(gap, now - then)
    if not (any(busy for _, busy in before.values()) or any(busy for _, busy in after.values())
            or any(key not in after for key in before)):
        used = sum(total - before.get(key, (0, False))[0] for key, (total, _) in after.items())
        waited += max(0.0, now - then - used / 1e9)
    then, before = now, after
print("took %d waited %d readings %d gap %d" % (
    (then - began) * 1000, waited * 1000, readings, gap * 1000))
PY
}

# sigterm_ends: SIGTERM ends the console with code 0, without a sanitizer report, and its
# logout reaches the server, within 60 s whatever the machine. $took holds the milliseconds
# it took and $waited those in which the console waited on something other than a
# processor (quit_watch). That waiting is bounded by what the quit promises, times the wait
# scale: the window is gone 2 s after the request whether the server answered the logout or
# not (the forced close), and every thread the end joins after it is woken by its stop. The
# time spent running or waiting for a processor is not bounded here: it is the machine's.
quit_wait_limit=2000
sigterm_ends() {
    quit_watch 60 >"$tmp/quit.watch" ||
        fail "SIGTERM: $(cat "$tmp/quit.watch"): $(tail -n 20 "$tmp/out")"
    echo "SIGTERM: $(cat "$tmp/quit.watch")"
    read -r _ took _ waited _ <"$tmp/quit.watch"
    wait "$pid"
    term_code=$?
    [ "$term_code" = 0 ] || fail "exit code $term_code after SIGTERM: $(tail -n 20 "$tmp/out")"
    [ "$waited" -le $((quit_wait_limit * scale)) ] ||
        fail "SIGTERM took $took ms, $waited ms of it waiting on something other than a processor (the bound: $quit_wait_limit ms times the wait scale $scale)"
    grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "a sanitizer report: $(cat "$tmp/out")"
    # The server writes its log every 100 ms.
    wait_for 5 grep -q "cmd=302" "$tmp/requests.log" ||
        fail "SIGTERM ended the console without a logout"
}
