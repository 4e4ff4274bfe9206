# Sourced by the end-to-end scripts: their waits, the simulated server's address, the
# console's program folder, an X display of their own and the skip.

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
