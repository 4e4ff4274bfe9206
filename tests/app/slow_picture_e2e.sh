#!/bin/sh
# End to end on an X display: the built program chats with a visitor who sends a picture
# whose bytes the server sends one every 10 seconds. The window stays responsive, the
# channel goes on, and SIGTERM still ends the console with the logout sent, its main thread
# asleep for at most 2 s (times the build's wait scale) (sigterm_ends): no fetch of a
# picture holds up the window or the quit.
# Usage: slow_picture_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

own_x 400

# The visitor's line names the server's own address, so the server listens on a port chosen
# here (a few tries on loopback, should one be taken).
start_sim() {
    cat >"$tmp/scenario" <<SCRIPT
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
at 500 send 803 @v1 etm=\$now
at 1s send 802 @v1 oid=\$me stm=\$now mid=rec-v1
at 2s send 813 fid=v1 text="您好，发您一张图片"
at 3s send 835 pid=v1 ptp=2 fid=f1 fna="slow.png" furl="http://127.0.0.1:$port/files/slow.png" fsz=72 ftp=png act=0
at 6s send 813 fid=v1 text="收到了吗？"
SCRIPT
    "$sim" --port "$port" --scenario-file "$tmp/scenario" --log "$tmp/requests.log" \
        --drip /files/slow.png 10000 >"$tmp/sim.out" 2>&1 &
}
sim_on_port start_sim

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The chat opens, the picture's fetch begins and drips; the visitor's later line arrives
# and the channel polls on after it.
fetching() {
    grep -q "GET /files/slow.png" "$tmp/requests.log" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null
}
wait_for 120 fetching
grep -q "GET /files/slow.png" "$tmp/requests.log" ||
    fail "the picture was never asked for: $(tail -n 20 "$tmp/out")"
polls_on 2 "while the picture dripped"

# SIGTERM while the picture still drips (one byte every 10 s): the console ends without
# waiting for it (see sigterm_ends).
sigterm_ends
echo "slow picture end to end: $quit_judged; all checks passed"
