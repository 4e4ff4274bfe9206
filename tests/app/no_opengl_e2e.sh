#!/bin/sh
# End to end on an X display that offers no OpenGL (neither GLX nor EGL, as some
# remote-desktop servers): the built program logs in, a visitor's chat opens and its lines
# show in the chat page (the page's orange line headers are on the screen), the console keeps
# running and polling, its log says it draws in software, and SIGTERM ends it with the
# logout sent. A web view drawn with OpenGL there would crash the console as soon as the
# chat page is shown.
# Usage: no_opengl_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin

own_x 500
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || skip "no ImageMagick"
# Qt finds no OpenGL on this display: its X connection neither offers GLX nor EGL.
export QT_XCB_GL_INTEGRATION=none

cat >"$tmp/scenario" <<'SCRIPT'
def v1 vid=v1 vna="张先生" vtp=3 ip=222.66.10.21 cou="中国" pvc="上海" ct="上海" lan=zh-cn ckid=ck-v1 tms=1
at 500 send 803 @v1 etm=$now
at 1s send 802 @v1 oid=$me stm=$now mid=rec-v1
at 2s send 813 fid=v1 text="您好，请问在吗？"
at 3s send 813 fid=v1 text="我想问一下发货的时间"
SCRIPT
"$sim" --port 0 --scenario-file "$tmp/scenario" --log "$tmp/requests.log" >"$tmp/sim.out" 2>&1 &
pids="$pids $!"
wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"

program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"

# The chat page heads the chat and each of the visitor's lines in orange (#ff8833); nothing
# else on the screen has that colour but the chat tab's small dot. Over a thousand such
# pixels are the page's lines, drawn. The screen is looked at about once a second.
orange=0
looks=0
lines_shown() {
    looks=$((looks + 1))
    [ $((looks % 10)) = 1 ] && import -window root "$tmp/screen.png" 2>/dev/null &&
        orange=$(convert "$tmp/screen.png" -fuzz 8% -fill white +opaque '#ff8833' \
            -fill black -opaque '#ff8833' -format '%[fx:round(w*h*(1-mean))]' info:)
    [ "${orange:-0}" -ge 1000 ] || ! kill -0 "$pid" 2>/dev/null
}
wait_for 120 lines_shown
kill -0 "$pid" 2>/dev/null || fail "the console ended by itself: $(tail -n 20 "$tmp/out")"
[ "${orange:-0}" -ge 1000 ] ||
    fail "the chat's lines did not show ($orange orange pixels): $(tail -n 20 "$tmp/out")"

# Shown, the console goes on: the poll it had out was answered (the server holds each for
# 20 s) and the next one went out, while it stayed.
polls_on 1 "after the chat showed"

# The log tells support why this display draws slowly.
grep -q "\[warn\]  WinMain   no OpenGL on this display: pages drawn in software" "$tmp/c/log.log" ||
    fail "the software drawing is not in the log: $(head -n 5 "$tmp/c/log.log")"

sigterm_ends
echo "display without OpenGL end to end: $orange orange pixels; all checks passed"
