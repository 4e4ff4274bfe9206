#!/bin/sh
# End to end on an X display: a chatting visitor sends 500 JPEG pictures whose address
# takes every connection and never answers. With the usual limit of 1,024 open files the
# chat page's pictures that wait stay few (the console fetches the rest off the web engine,
# and they show as broken pictures since they never come), the console keeps its
# connections to the pictures' server few and its open files far below the limit, the
# channel polls on, and SIGTERM still ends it with the logout sent, its main thread asleep
# for at most 2 s (times the build's wait scale) (sigterm_ends).
# Usage: silent_pictures_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

own_x 440

pictures=500
# The notices name the silent peer's port, so both ports are chosen here (a few tries on
# loopback, should one be taken).
start_sim() {
    {
        echo 'def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1'
        i=1
        while [ $i -le $pictures ]; do
            echo "def p$i pid=v1 ptp=2 fid=f$i fna=\"p$i.jpg\" furl=\"http://127.0.0.1:$silent/pic/p$i.jpg\" fsz=72 ftp=jpg act=0"
            i=$((i + 1))
        done
        echo 'at 500 send 803 @v1 etm=$now'
        echo 'at 1s send 802 @v1 oid=$me stm=$now mid=rec-v1'
        echo 'at 2s send 813 fid=v1 text="您好，发您几张图片"'
        echo 'at 3s send 835 @p*'
        echo 'at 5s send 813 fid=v1 text="收到了吗？"'
    } >"$tmp/scenario"
    "$sim" --port "$port" --scenario-file "$tmp/scenario" --log "$tmp/requests.log" \
        --silent "$silent" >"$tmp/sim.out" 2>&1 &
}
sim_on_port start_sim

program_folder "$tmp/c" "$exe" "$url"
(ulimit -n 1024 && exec "$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo") \
    >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The notices arrive and the pictures are asked for; the channel polls on after them.
asked() { grep -c "^silent GET /pic/" "$tmp/requests.log" 2>/dev/null; }
asking() { [ "$(asked)" -ge 1 ] || ! console_alive; }
wait_for 120 asking
[ "$(asked)" -ge 1 ] || fail "no picture was ever asked for: $(tail -n 20 "$tmp/out")"
most=0
most_connections=0
# The console's connections to the silent peer, open or being opened: the sockets in the TCP
# table of its network namespace whose far end is the peer's port, each counted once by its
# inode. The kernel hands the table out in pieces while the tests beside this one open and
# close connections, so a row may come twice in one reading (hundreds of times, measured
# beside a loop of short connections).
peer=$(printf ':%04X' "$silent")
connections() {
    awk -v peer="$peer" '$3 ~ peer "$" && ($4 == "01" || $4 == "02") && !seen[$10]++' \
        "/proc/$pid/net/tcp" 2>/dev/null | wc -l
}
sample() {
    n=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    [ "$n" -gt "$most" ] && most=$n
    n=$(connections)
    [ "$n" -gt "$most_connections" ] && most_connections=$n
    return 0
}
# The open files over the next polls, while the pages wait for what never comes.
polls_before_sampling=$(polls_now)
sampled() { sample; [ "$(polls_now)" -ge $((polls_before_sampling + 3)) ] || ! console_alive; }
wait_for 30 sampled
polls_on 1 "after the picture notices"
sample

files=$(ls "/proc/$pid/fd" | wc -l)
echo "after $pictures never-answered pictures ($(asked) asked for): $files open files, at most" \
    "$most; at most $most_connections connections to the pictures' server"
# What the console promises: at most 7 connections fetch pictures (the pages' 4 fetching
# threads, the 3 that measure JPEG pictures), and at most 32 pictures a page asked for wait
# at once, each holding two files of the web engine's (a shared-memory buffer) until it is
# answered. Beside the 85 files the console holds with this page and no picture waiting,
# that is 85 + 7 + 2 x 32 = 156 files (peaks of 151 to 185 measured at loads from 15 to 50,
# once 286 in a burst). A request refused at once, or one its page dropped, holds its files
# until the engine gets to it, which on a loaded machine takes seconds: the bound allows as
# many again. Each reload of the page asks for all its pictures in one burst: without a
# bound on the pictures waiting a single burst came near the limit, and with requests let
# wait beyond it once their admission had lapsed a loaded machine saw almost 400.
[ "$most_connections" -le 7 ] || fail "$most_connections connections to the pictures' server"
promised=$((85 + 7 + 2 * 32))
[ "$most" -le $((2 * promised)) ] || fail "at most $most open files"
[ "$files" -le $((2 * promised)) ] || fail "$files open files"
grep -q "Too many open files" "$tmp/out" && fail "the console ran out of files"

sigterm_ends
echo "silent pictures end to end: $quit_judged; all checks passed"
