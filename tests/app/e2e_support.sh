# Sourced by the end-to-end scripts: their start and end, their waits, the simulated
# server's address, the console's program folder, an X display of their own and the skip.

fail() {
    echo "FAIL: $*"
    exit 1
}

# e2e_begin [SIGNAL]: a temporary folder in $tmp and the script's processes in $pids (add
# each one started), both ended when the script ends, each process by SIGNAL (KILL unless
# named); no proxy; the console runs without questions and its web engine without a sandbox
# (the tests run as root).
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

# own_x FIRST: the test's own X server (start_x, its output in $tmp/xvfb.log, its process
# added to $pids); the test is skipped without Xvfb and fails when the server does not start.
own_x() {
    command -v Xvfb >/dev/null 2>&1 || skip "no Xvfb"
    start_x "$1" "$tmp/xvfb.log"
    x_started=$?
    pids="${pids:-} $xpid"
    [ "$x_started" = 0 ] || fail "the X server did not start on $display: $(cat "$tmp/xvfb.log")"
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
# it finds no window. ping_end ends it; the test fails when it ended without its figures.
ping_start() {
    "$1" "$pid" $((30 * scale)) >"$tmp/ping.out" 2>&1 &
    pingpid=$!
    pids="$pids $pingpid"
    found_window() { grep -q "^window" "$tmp/ping.out" || ! kill -0 "$pingpid" 2>/dev/null; }
    wait_for 30 found_window
    grep -q "^window" "$tmp/ping.out" || fail "no window to ping: $(cat "$tmp/ping.out")"
}

ping_end() {
    kill -TERM "$pingpid"
    wait "$pingpid"
    grep -q "^pings" "$tmp/ping.out" || fail "the ping ended without a figure: $(cat "$tmp/ping.out")"
}

# A time bound on what the console does is a bound for a processor of its own. On a busy
# machine every program gets only a share of one: yardstick_start starts a busy process of
# the script's own, and yardstick_share ends it and sets $share to the share of a processor
# it got meanwhile, in thousandths (1000 on an idle machine, at least 100), a figure that
# takes every other program on the machine into account, the tests beside this one as well.
# machine_bound MS is MS times the wait scale, divided by that share.
yardstick_start() {
    sh -c 'while :; do :; done' &
    yardstick=$!
    pids="$pids $yardstick"
    yardstick_begun=$(date +%s%N)
}

yardstick_share() {
    # utime and stime, the 14th and 15th fields, after the name in parentheses.
    ticks=$(sed 's/.*) //' "/proc/$yardstick/stat" | awk '{ print $12 + $13 }')
    wall_ms=$((($(date +%s%N) - yardstick_begun) / 1000000))
    kill -KILL "$yardstick"
    wait "$yardstick" 2>/dev/null
    share=$((ticks * 1000 * 1000 / $(getconf CLK_TCK) / (wall_ms > 0 ? wall_ms : 1)))
    [ "$share" -le 1000 ] || share=1000
    [ "$share" -ge 100 ] || share=100
}

machine_bound() {
    echo $(($1 * scale * 1000 / share))
}

# sigterm_ends [MS]: SIGTERM ends the console with code 0, without a sanitizer report, and
# its logout reaches the server; $took holds the milliseconds it took. MS, when given, is
# the bound an optimised console keeps on an idle machine: the check allows MS times the
# wait scale, divided by the share of a processor the machine gave meanwhile (see
# machine_bound), so that no script applies the scale twice or forgets it.
sigterm_ends() {
    yardstick_start
    term_start=$(date +%s%N)
    kill -TERM "$pid"
    ended() { ! console_alive; }
    wait_for 30 ended
    took=$((($(date +%s%N) - term_start) / 1000000))
    yardstick_share
    ended || fail "SIGTERM did not end the console: $(tail -n 20 "$tmp/out")"
    wait "$pid"
    term_code=$?
    [ "$term_code" = 0 ] || fail "exit code $term_code after SIGTERM: $(tail -n 20 "$tmp/out")"
    [ -z "${1:-}" ] || [ "$took" -le "$(machine_bound "$1")" ] ||
        fail "SIGTERM took $took ms (the bound: $1 ms times the wait scale $scale, on $share thousandths of a processor)"
    grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "a sanitizer report: $(cat "$tmp/out")"
    # The server writes its log every 100 ms.
    wait_for 5 grep -q "cmd=302" "$tmp/requests.log" ||
        fail "SIGTERM ended the console without a logout"
}
