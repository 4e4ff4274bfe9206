# Sourced by the end-to-end scripts: their start and end, their waits, the simulated
# server's address, the console's program folder, an X display of their own and the skip.

# The scripts' helper programs and modules.
e2e_tools=$(cd "$(dirname "$0")" && pwd)/tools

fail() {
    echo "FAIL: $*"
    exit 1
}

# uptime_cs: the machine's clock that only moves forward, in hundredths of a second.
uptime_cs() {
    read -r up_now _ </proc/uptime
    echo "${up_now%.*}${up_now#*.}"
}

# e2e_begin [SIGNAL]: a temporary folder in $tmp and the script's processes in $pids (add
# each one started; wait for one with reap, which takes it out), both ended when the script
# ends (e2e_end), each process by SIGNAL (KILL unless named; KILL 10 s later for one that
# takes no notice of it), then the X server (own_x) by end_x; no proxy; the console runs
# without questions and its web engine without a sandbox (the tests run as root).
# With VELQUIN_TEST_TIME_LIMIT (seconds; the build sets it a little below the test's CTest
# time-out) the script fails once it has run that long, naming the step it stood at (step),
# and still ends its processes and X server: CTest's own time-out would end the script alone
# and leave them running.
e2e_begin() {
    tmp=$(mktemp -d)
    pids=""
    end_signal=${1:-KILL}
    trap e2e_end EXIT
    unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY
    export VELQUIN_NONINTERACTIVE=1 QTWEBENGINE_DISABLE_SANDBOX=1
    time_limit
}

# time_limit: with VELQUIN_TEST_TIME_LIMIT, a watchdog ($watchdog, to be ended by the
# script's end) that fails the script once it has run that long, naming its step; the
# script's TERM then runs its EXIT trap, which ends what it started. For the scripts whose
# start is their own.
time_limit() {
    trap 'exit 1' TERM INT
    watchdog=""
    [ -n "${VELQUIN_TEST_TIME_LIMIT:-}" ] || return 0
    script_pid=$$
    script_end=$(($(uptime_cs) + VELQUIN_TEST_TIME_LIMIT * 100))
    # The watchdog's sleeps keep no output open: CTest waits until every holder of the
    # test's output has closed it.
    (
        trap - EXIT TERM INT
        while [ "$(uptime_cs)" -lt "$script_end" ]; do sleep 1 </dev/null >/dev/null 2>&1; done
        echo "FAIL: the script ran past its time limit of $VELQUIN_TEST_TIME_LIMIT s, at the step: $(cat "$tmp/step" 2>/dev/null || echo "(none named)"); its last wait: $(cat "$tmp/wait" 2>/dev/null || echo "(none)")"
        kill -TERM "$script_pid"
    ) &
    watchdog=$!
}

# step WHAT: the script begins the step WHAT; it says so, and the time limit names it.
step() {
    echo "step: $*"
    echo "$*" >"$tmp/step"
}

# process_ended PID: true once the process PID has ended: gone, or ended and not yet waited
# for.
process_ended() {
    read -r ended_stat 2>/dev/null <"/proc/$1/stat" || return 0
    ended_stat=${ended_stat##*) }
    case $ended_stat in Z* | X*) return 0 ;; esac
    return 1
}

# own_process PID: true while the process PID is the script's own: its child, ended or not,
# that the shell has not waited for yet. Once waited for, its number is free for another
# program: a wait of the script's, or the shell's own while it waits for a command, which
# also collects the children that have ended meanwhile. The shell's own read starts no
# command, so a signal sent right after this check, with no command between, reaches the
# process checked.
own_process() {
    read -r own_stat 2>/dev/null <"/proc/$1/stat" || return 1
    own_stat=${own_stat##*) }
    own_stat=${own_stat#* }
    [ "${own_stat%% *}" = "$$" ]
}

# reap PID: waits for the script's process PID and returns its exit code; PID leaves $pids,
# so that the script's end signals no other program that took its number since.
reap() {
    wait "$1"
    reap_code=$?
    reap_left=""
    for reap_pid in $pids; do [ "$reap_pid" = "$1" ] || reap_left="$reap_left $reap_pid"; done
    pids=$reap_left
    return "$reap_code"
}

# e2e_end: the script's end (its EXIT trap). Ends its processes by their signal, and kills
# those that have not ended 10 s after it (a console that takes no notice of TERM); then the
# X server. Only the script's own processes are signalled (own_process): a number in $pids
# whose process the shell has waited for may be another program's by now. The watchdog of
# the time limit stays armed until all is ended: should it strike meanwhile, the script
# still ends all it started, and fails. The 10 s are not scaled: the end must fit into the
# 30 s between the script's time limit and CTest's time-out.
e2e_end() {
    trap 'ended_late=1' TERM INT
    for p in $pids; do own_process "$p" && kill -"$end_signal" "$p" 2>/dev/null; done
    end_by=$(($(uptime_cs) + 1000))
    for p in $pids; do
        until ! own_process "$p" || process_ended "$p"; do
            if [ "$(uptime_cs)" -ge "$end_by" ]; then
                if own_process "$p"; then
                    kill -KILL "$p" 2>/dev/null
                    echo "the process $p did not end on $end_signal within 10 s: killed"
                fi
                break
            fi
            sleep 0.1
        done
    done
    for p in $pids; do wait "$p" 2>/dev/null; done
    end_x
    [ -z "${watchdog:-}" ] || kill "$watchdog" 2>/dev/null
    rm -rf "$tmp"
    [ -z "${ended_late:-}" ] || exit 1
}

# The waits are limits, not delays: each wait ends as soon as what it waits for is there,
# and its limit grows with the build's wait scale (VELQUIN_TEST_WAIT_SCALE: the sanitizers,
# a loaded machine).
scale=${VELQUIN_TEST_WAIT_SCALE:-1}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false once SECONDS x scale of the
# clock have passed, however long each try of COMMAND takes (tries 0.1 s apart). The time
# limit names the last wait begun.
wait_for() {
    wait_end=$(($(uptime_cs) + $1 * scale * 100))
    [ -z "${tmp:-}" ] || echo "up to $(($1 * scale)) s for: $(echo "$*" | cut -d' ' -f2- | cut -c1-200)" >"$tmp/wait" 2>/dev/null
    shift
    until "$@"; do
        [ "$(uptime_cs)" -ge "$wait_end" ] && return 1
        sleep 0.1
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
    reap "$pingpid"
    grep -q "^pings [0-9]* longest [0-9]* kept [0-9]*$" "$tmp/ping.out" ||
        fail "the ping ended without its figures: $(cat "$tmp/ping.out")"
}

# quit_watch LIMIT: sends SIGTERM to the console and follows it until it has ended, or for
# LIMIT seconds at most (exit code 1 then), reading it every 10 ms or so. It judges four
# things, each by cumulative counters, so that a reading that comes late on a busy machine
# loses nothing but resolution:
# - slept: how long the quit slept (on a join, a time-out, a lock, a disk) rather than ran
#   or waited for a processor. Three spans count:
#   - while the console's main thread, the quitting one, lives: from the first to the last
#     reading at which it slept, the time between them less what its own counters
#     ("schedstat": run and waited for a processor) grew by. Its own state and counters
#     decide, so no other thread, working or not, hides or makes that wait; with one
#     exception: a thread of the console that ends while the main thread sleeps (a join,
#     the web engine's and the display's threads ending) may have been woken to end and
#     then waited for a processor, which on a busy machine can take seconds. What it waited
#     so since it was last seen asleep is left out ("joined") when it was woken to end: it
#     ran little in that time (0.2 s at most) and began few timeslices (20, and one for each
#     millisecond it ran). A thread that works and sleeps by turns until it is joined gives
#     at most its last wait, and one that worked throughout gives none; nor does one that
#     held the main thread up by giving its processor up in a loop (sched_yield()): it never
#     sleeps and runs a few microseconds a turn, but begins a timeslice every turn. Such
#     waits are taken per interval between two readings, and in each interval no more is
#     left out than the longest wait of one thread in it (threads that wait side by side
#     wait the same time) and than the main thread slept in it: many threads that wait for
#     a processor together cannot cover a sleep after them.
#   - while the main thread has lowered its claim on a processor below the one it had at
#     SIGTERM (a higher nice value, or the batch or idle scheduling class): the time it
#     did not run, its waits for a processor too, in each interval between two readings
#     that both saw it lowered ("lowered": what this adds to the first span). A thread that
#     puts itself behind the others chose that wait; beside busy processes, a quit that
#     lowers itself and spins runs little and never sleeps, and is seen only so. What it
#     ran is taken, not what it waited: a thread's count of its wait grows only once the
#     wait has ended, which for such a thread can be a second later. A sound quit leaves its
#     main thread's priority as it was.
#   - after the main thread has ended, while other threads keep the process alive: from
#     the first reading that saw the main thread ended to the last that saw the process,
#     the time between readings less, in each interval, the most that one of those threads
#     ran or waited for a processor in it ("after"): the threads that a process's end stops
#     wait for a processor before they end, but one that sleeps on keeps the quit waiting.
# - slices: how many timeslices the main thread began on a processor (schedstat's third
#   counter), and those the threads that outlive it began, all together. A thread that
#   lives on after the main thread has ended (alive at a reading that found it ended, and
#   not being ended: neither exiting nor with a SIGKILL pending) counts all it began since
#   SIGTERM, or since it started, also before that reading, which on a busy machine can
#   come late. The threads that the process's end stops (exit_group() sends each
#   a SIGKILL before the main thread is seen ended) count only those they begin once seen
#   so, a few each to end (up to 24 beside busy processes), and those that ended before the
#   main thread none. A thread that gives its processor up without sleeping (sched_yield()
#   in a loop) stays runnable, so it never sleeps, and beside busy processes it gets little
#   processor time; but each time it runs again, a new timeslice begins. So does each
#   waking, so a quit that wakes without end is seen here too, on the main thread or on one
#   that outlives it.
# - busy: how long the main thread was runnable after SIGTERM, what its own counters (run
#   and waited for a processor) grew by while it lived. Reported, not judged: a main thread
#   that spins or busy-waits wants a processor throughout, but a sound quit's main thread
#   also waits for a processor for its little work, the longer the busier the machine, so
#   no bound on it holds at every load (see quit_judge).
# - ran: the processor time the console and its descendants (the web engine's helpers)
#   used, what their counters grew by: their threads, ended ones included, and the
#   children they reaped, less what those had run before. Unlike the wall time, it hardly
#   grows with the machine's load, and a quit that spins is seen in it.
# Prints "took MS slept MS ran MS slices N busy MS readings N gap MS joined MS after MS
# lowered MS"
# (gap: the longest time between two readings; slept is less joined and holds after and
# lowered). The main thread's counters unreadable while the console still runs fail the
# watch: they are not taken for its end.
quit_watch() {
    PYTHONPATH="$e2e_tools" python3 - "$pid" "$1" <<'PY'
import os, signal, sys, time

from process_family import family, fields

console, limit = int(sys.argv[1]), float(sys.argv[2])
tick = 1.0 / os.sysconf("SC_CLK_TCK")


# main_thread(): None once the console's main thread has ended, else whether it sleeps, the
# seconds it has run and waited for a processor, the count of its timeslices, the seconds it
# has run, and its nice value and scheduling policy; UNREADABLE when its counters cannot be
# read while the console has not ended.
UNREADABLE = "unreadable"
SCHED_BATCH, SCHED_IDLE = 3, 5


def main_thread():
    task = "/proc/%d/task/%d/" % (console, console)
    try:
        stat = fields(task + "stat")
        state, nice, policy = stat[0], int(stat[16]), int(stat[38])
        with open(task + "schedstat") as f:
            ran, waited, slices = f.read().split()[:3]
        counters = ((int(ran) + int(waited)) / 1e9, int(slices), int(ran) / 1e9, nice, policy)
    except (OSError, ValueError, IndexError):
        # Ended only when the process is gone or its main thread is: anything else is a
        # failure to read.
        try:
            state = fields("/proc/%d/stat" % console)[0]
        except (FileNotFoundError, ProcessLookupError):
            return None
        except (OSError, ValueError, IndexError):
            return UNREADABLE
        return None if state in (b"Z", b"X") else UNREADABLE
    if state in (b"Z", b"X"):
        return None
    return (state != b"R",) + counters


# threads(ending=False): {thread: (whether it is runnable, (seconds it ran, seconds it
# waited for a processor), the count of its timeslices, whether it is being ended)} of the
# console's threads but the main one. Being ended, asked only with `ending`: the thread has
# begun to exit, or a SIGKILL waits for it, as for every thread of a process whose end
# (exit_group) has begun; its pending signals are read before its state, so that a thread
# that takes its SIGKILL meanwhile shows as exiting.
SIGKILL_PENDING, PF_EXITING = 1 << (signal.SIGKILL - 1), 0x4


def being_ended(task):
    with open(task + "status") as f:
        for line in f:
            if line.startswith(("SigPnd:", "ShdPnd:")) and \
                    int(line.split()[1], 16) & SIGKILL_PENDING:
                return True
    return False


def threads(ending=False):
    found = {}
    try:
        tids = os.listdir("/proc/%d/task" % console)
    except OSError:
        return found
    for t in tids:
        if t == str(console):
            continue
        task = "/proc/%d/task/%s/" % (console, t)
        try:
            killed = ending and being_ended(task)
            stat = fields(task + "stat")
            with open(task + "schedstat") as f:
                ran, waited, slices = f.read().split()[:3]
            found[t] = (stat[0] == b"R", (int(ran) / 1e9, int(waited) / 1e9), int(slices),
                        ending and (killed or bool(int(stat[6]) & PF_EXITING)))
        except (OSError, ValueError, IndexError):
            pass
    return found


# A process whose main thread ended may still have threads ending.
def still_runs():
    try:
        tids = os.listdir("/proc/%d/task" % console)
    except OSError:
        return False
    for t in tids:
        try:
            if fields("/proc/%d/task/%s/stat" % (console, t))[0] not in (b"Z", b"X"):
                return True
        except (OSError, ValueError):
            pass
    return False


# reading(): the time, the main thread (main_thread()), whether the console still runs and
# {process: (its parent, seconds its threads ran, seconds its reaped children ran)} of the
# family.
def reading():
    main = main_thread()
    now = time.monotonic()
    processes = {}
    for p in family(console):
        try:
            f = fields("/proc/%d/stat" % p)
            processes[p] = (int(f[1]), (int(f[11]) + int(f[12])) * tick,
                            (int(f[13]) + int(f[14])) * tick)
        except (OSError, ValueError, IndexError):
            pass
    return now, main, main is not None or still_runs(), processes


# ran_between(before, after): the seconds the family ran between two readings. A process
# gone by the second was reaped by its nearest ancestor still there, whose count of its
# reaped children then grew by all it had ever run: what it had run by the first is not
# new. One that began and ended between them counts all the same, in that count.
def ran_between(before, after):
    reaped_before = {}
    for p, (parent, own, reaped) in before.items():
        if p not in after:
            while parent in before and parent not in after:
                parent = before[parent][0]
            reaped_before[parent] = reaped_before.get(parent, 0.0) + own + reaped
    grown = 0.0
    for p, (parent, own, reaped) in after.items():
        _, own_was, reaped_was = before.get(p, (parent, 0.0, 0.0))
        grown += own - own_was + max(0.0, reaped - reaped_was - reaped_before.get(p, 0.0))
    return grown


if not os.path.exists("/proc/self/schedstat"):
    print("this system does not count the time a thread waits for a processor (schedstat)")
    sys.exit(1)
then, main, running, before = reading()
if not running:
    print("the console had ended before SIGTERM")
    sys.exit(1)
if main is None or main == UNREADABLE:
    print("the console's main thread could not be read before SIGTERM")
    sys.exit(1)
# The other threads at SIGTERM.
others = threads()
os.kill(console, signal.SIGTERM)
# The readings are numbered from 0, the one before SIGTERM; the interval i lies between the
# readings i and i + 1.
# The first and the last reading at which the main thread slept, (time, its counters, its
# number): between them it slept their time apart less what its counters grew by, whatever
# it did at the readings in between (a sleeping thread's counters are up to date).
asleep = [(then, main[1], 0)] * 2 if main[0] else []
# Its count of timeslices at SIGTERM and at the last reading that saw it, and its counters
# (run and waited for a processor) then ("busy": what they grew by).
slices = [main[2]] * 2
busy = [main[1]] * 2
# The threads that outlive it: for each, the count its timeslices are counted from and its
# count at the last reading that saw it. One that lives on after the main thread has ended
# counts all it began since SIGTERM (from its count then, or from none if it started later),
# also those before the first reading that found the main thread ended; one that the
# process's end is already ending when first seen so counts only those it begins from then,
# a few to end. The threads that ended before the main thread count none.
slices_at_term = {t: count for t, (_, _, count, _) in others.items()}
outliving = {}
# Its nice value and scheduling policy at SIGTERM, and for each interval that saw it lowered
# them at both ends, how long it did not run in it and how long it slept by its counters
# (the interval's length less what they grew by), which the first span may hold already.
nice_was, policy_was = main[4], main[5]
lowered_intervals = {}


def lowered(m):
    return m[4] > nice_was or (m[5] in (SCHED_BATCH, SCHED_IDLE) and m[5] != policy_was)


began, used, readings, gap = then, 0.0, 1, 0.0
# How long the main thread slept in each interval it was seen alive at both ends: the
# interval's length less what its counters grew by.
main_slept = {}
# The other threads: their last reading, and for each what it ran, its count of timeslices
# and (interval, what it waited for a processor in it) since it was last seen asleep (or
# first seen). When one ends while the main thread sleeps, having been woken to end since
# (woken_to_end), each of those waits may be left out of the main thread's sleep in its
# interval ("joined"): no more than the longest such wait of any ended thread in that
# interval, for waits side by side took the same time, and no more than the main thread
# slept in it.
woke = {t: (counters[0], count, []) for t, (_, counters, count, _) in others.items()}
joined_waits = {}


# woken_to_end(RAN, BEGAN): whether a thread that ran RAN seconds and began BEGAN timeslices
# since it was last seen asleep was woken to end, not kept from sleeping by itself. A thread
# woken to end runs little (0.2 s at most) and begins a timeslice to wake and one each time
# another takes its processor meanwhile (the scheduler lets it run for a millisecond or more
# first) or it sleeps briefly on its way (20 at most). One that gives its processor up in a
# loop (sched_yield()) never sleeps and runs a few microseconds a turn, but begins a
# timeslice every turn: its waits are its own.
def woken_to_end(ran, began):
    return ran <= 0.2 and began <= 20 + ran * 1000


# After the main thread has ended, the process's time until its end less, in each interval,
# the longest that one of its remaining threads ran or waited for a processor in it: a
# process kept alive by a sleeping thread ("after").
after_main = 0.0


def figures():
    slept, joined = 0.0, 0.0
    if asleep:
        slept = (asleep[1][0] - asleep[0][0]) - (asleep[1][1] - asleep[0][1])
        joined = sum(min(wait, main_slept.get(i, 0.0)) for i, wait in joined_waits.items()
                     if asleep[0][2] <= i < asleep[1][2])
        joined = min(joined, max(0.0, slept))
    lowered_waits = 0.0
    for i, (off, slept_in) in lowered_intervals.items():
        lowered_waits += off - (slept_in if asleep and asleep[0][2] <= i < asleep[1][2] else 0.0)
    lowered_waits = max(0.0, lowered_waits)
    slices_after = sum(last - first for first, last in outliving.values())
    return ("took %d slept %d ran %d slices %d busy %d readings %d gap %d joined %d after %d "
            "lowered %d" % (
                (then - began) * 1000,
                (max(0.0, slept - joined) + after_main + lowered_waits) * 1000, used * 1000,
                slices[1] - slices[0] + slices_after, (busy[1] - busy[0]) * 1000, readings,
                gap * 1000, joined * 1000, after_main * 1000, lowered_waits * 1000))


while running:
    if then - began > limit:
        print("%s: the console still runs after %d s" % (figures(), limit))
        sys.exit(1)
    time.sleep(0.01)
    was = main
    interval = readings - 1
    now, main, running, after = reading()
    current = threads(ending=main is None)
    length = now - then
    if running and was is None:
        longest = max([sum(current[t][1]) - sum(counters)
                       for t, (_, counters, _, _) in others.items() if t in current],
                      default=0.0)
        after_main += max(0.0, length - longest)
    if main is None:
        for t, (_, _, count, ending) in current.items():
            if t not in outliving:
                outliving[t] = [count if ending and was is not None else slices_at_term.get(t, 0),
                                count]
            outliving[t][1] = count
    for t, (_, (ran, wait), count, _) in others.items():
        if t in current:
            wait_now = current[t][1][1]
            if wait_now > wait:
                woke.setdefault(t, (ran, count, []))[2].append((interval, wait_now - wait))
        else:
            ran_was, count_was, waits = woke.pop(t, (ran, count, []))
            if was and was[0] and woken_to_end(ran - ran_was, count - count_was):
                for i, wait_in in waits:
                    joined_waits[i] = max(joined_waits.get(i, 0.0), wait_in)
    for t, (runnable, counters, count, _) in current.items():
        if not runnable or t not in woke:
            woke[t] = (counters[0], count, [])
    others = current
    readings += 1
    gap = max(gap, length)
    used += ran_between(before, after)
    then, before = now, after
    if main == UNREADABLE:
        print("%s: the counters of the console's main thread could not be read while it ran"
              % figures())
        sys.exit(1)
    if main:
        slices[1] = main[2]
        busy[1] = main[1]
        if was:
            main_slept[interval] = max(0.0, length - (main[1] - was[1]))
            if lowered(was) and lowered(main):
                lowered_intervals[interval] = (length - (main[3] - was[3]),
                                               length - (main[1] - was[1]))
        if main[0]:
            asleep = [asleep[0] if asleep else (now, main[1], readings - 1),
                      (now, main[1], readings - 1)]
print(figures())
PY
}

# quit_judge WATCH: the figures of quit_watch in the file WATCH against the bounds below.
# $took holds the milliseconds the quit took, $slept those it slept (quit_watch: its main
# thread asleep, less what the threads it saw end had waited for a processor ("joined"),
# the time the main thread did not run while it had lowered its priority ("lowered"), and
# the process alive after its main thread ended, less what its other threads ran or waited
# for a processor then ("after")), $slices the timeslices the main thread began and those
# the threads that outlived it began since SIGTERM, $busy the time the main thread was
# runnable (ran or waited for a processor; not judged), and $ran the processor time the
# console and its helpers used; $quit_judged says them in words, for the scripts' last
# lines. False when a bound is broken: $quit_broken names each one broken ("slept",
# "slices", "ran") and $quit_failure says them in words. sigterm_ends and the check of quit_watch
# against its stand-ins judge by it.
# The sleeping is bounded by what the quit promises, times the wait scale: the window is
# gone 2 s after the request whether the server answered the logout or not (the forced
# close), and every thread the end joins after it is woken by its stop; on a busy machine
# such a thread may wait seconds for a processor before it runs its end, which is not the
# console's sleep (but a thread that holds the main thread up by yielding in a loop is not
# taken for one: its waits are the quit's sleep). The timeslices and the processor time
# are bounded by what a sound quit uses, times the wait scale, with a margin: a quit that
# yields in a loop (runnable throughout, so never asleep, and given little processor time
# beside busy processes) fails on its timeslices, on its main thread or on one that
# outlives it. One that spins or busy-waits fails on its processor time only: with a
# processor to itself after 3 s at a wait scale of 3, but beside busy processes, which
# leave it a share of one, only once that share has added up to 3 s (15 s at a sixth of
# a processor passes). Its runnable time ("busy") would tell it, but a sound quit's grows
# with the load too, so bounding it would fail sound quits on a crowded machine (on two
# processors beside 16 busy processes a sound quit may wait 8 times what it runs): it is
# reported, not judged.
# In the sanitizer build (wait scale 3) a sound quit used 0.45-1.9 s of processor time and
# began 100-630 timeslices, idle and beside 24 busy processes, and up to 829 at a load of
# about 50 (the silent pictures' quit); the timeslice bound, 1,080 there, is 30 % above
# that. Later runs of the six scripts that end by sigterm_ends used 0.1-0.7 s and began
# 46-189, idle and beside 24 and 48 busy processes; their main threads were runnable
# 67-263 ms idle, up to 1,461 ms beside 24 busy processes (load 20-40) and up to 2,661 ms
# beside 48 (load 30-60): the more load, the longer. The threads that the console's end
# stops after its main thread has ended began 0-24 more there.
# A quit that yielded for 20 s began 1,206-3,573 beside 24 busy processes on an otherwise
# quiet machine (idle it ran 14 s), and fails; at a load of about 50 it began 680-780, as
# few as a sound quit there, so beside that much load the timeslices no longer tell a
# yielding quit from a sound one.
quit_wait_limit=2000
quit_slice_limit=360
quit_run_limit=1000
quit_judge() {
    read -r _ took _ slept _ ran _ slices _ busy _ <"$1"
    quit_judged="SIGTERM took $took ms, in which the console slept $slept ms, its main thread (and the threads that outlived it) began $slices timeslices, its main thread was runnable $busy ms, and the console and its helpers ran $ran ms on a processor"
    quit_broken=""
    quit_failure="SIGTERM took $took ms"
    [ "$slept" -le $((quit_wait_limit * scale)) ] ||
        quit_breaks slept "$slept ms of it asleep: the console's main thread, less what the threads it saw end had waited for a processor, and not running while it had lowered its priority, and the console alive after its main thread ended, less what its other threads ran or waited for a processor (the bound: $quit_wait_limit ms times the wait scale $scale)"
    [ "$slices" -le $((quit_slice_limit * scale)) ] ||
        quit_breaks slices "the console's main thread, and the threads that outlived it, began $slices timeslices on a processor (the bound: $quit_slice_limit times the wait scale $scale)"
    [ "$ran" -le $((quit_run_limit * scale)) ] ||
        quit_breaks ran "the console and its helpers ran $ran ms on a processor (the bound: $quit_run_limit ms times the wait scale $scale)"
    quit_failure="$quit_failure ($(cat "$1"))"
    [ -z "$quit_broken" ]
}
quit_breaks() {
    if [ -z "$quit_broken" ]; then
        quit_failure="$quit_failure: $2"
    else
        quit_failure="$quit_failure; $2"
    fi
    quit_broken="${quit_broken:+$quit_broken }$1"
}

# sigterm_ends: SIGTERM ends the console with code 0, without a sanitizer report, and its
# logout reaches the server, within 60 s whatever the machine; the quit keeps within the
# bounds (quit_judge).
sigterm_ends() {
    quit_watch 60 >"$tmp/quit.watch" ||
        fail "SIGTERM: $(cat "$tmp/quit.watch"): $(tail -n 20 "$tmp/out")"
    echo "SIGTERM: $(cat "$tmp/quit.watch")"
    reap "$pid"
    term_code=$?
    [ "$term_code" = 0 ] || fail "exit code $term_code after SIGTERM: $(tail -n 20 "$tmp/out")"
    quit_judge "$tmp/quit.watch" || fail "$quit_failure"
    grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "a sanitizer report: $(cat "$tmp/out")"
    # The server writes its log every 100 ms.
    wait_for 5 grep -q "cmd=302" "$tmp/requests.log" ||
        fail "SIGTERM ended the console without a logout"
}
