#!/bin/sh
# End to end on an X display: SIGTERM while the operator drags a link out of a server page in
# a web tab ("公司信息"). The drag runs a message loop of its own, with the page's drag call
# on the stack below it: the quit ends every loop first (its log says so) and the window is
# deleted after them, never inside the drag's loop. The end is a normal one: exit code 0, no
# sanitizer report, the logout sent and the settings written back.
# Usage: quit_drag_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin TERM
own_x 450
command -v xdotool >/dev/null 2>&1 || skip "no xdotool"

# Places on the main window as it first opens (at the top left of the screen, its own size):
# the navigation bar's "公司信息", and a point of the web page, on its link.
company_tab="28 168"
link_x=500
link_y=400
page_command=403 # the web page of "公司信息"
# Requests the page sends to the server, logged there: the drag begun in the page, and
# the drag's motion over the page, which reaches the page only through the drag's loop.
drag_began=901
drag_over=902

# A link that fills the page: pressed and moved, the engine drags it.
cat >"$tmp/drag.html" <<EOF
<!DOCTYPE html><html><head><meta charset='utf-8'><title>drag</title></head>
<body style='margin:0'>
<a href='/elsewhere' style='display:block;height:600px;font-size:120px'>drag me</a>
<script>
function tell(cmd) { new Image().src = '/e2e-step?cmd=' + cmd + '&t=' + Date.now(); }
document.addEventListener('dragstart', function () { tell($drag_began); });
document.addEventListener('dragover', function (e) { e.preventDefault(); tell($drag_over); });
</script></body></html>
EOF

asked() { grep -q "cmd=$1\$\|cmd=$1&" "$tmp/requests.log" 2>/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
click() { xdotool mousemove $1 click 1; }

: >"$tmp/requests.log"
"$sim" --port 0 --log "$tmp/requests.log" --web-page $page_command "$tmp/drag.html" \
    >"$tmp/sim.out" 2>&1 &
pids="$pids $!"
wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"
program_folder "$tmp/c" "$exe" "$url"
"$tmp/c/velquin" "velquin://operatorID=drag/companyID=dragcorp" >"$tmp/out" 2>&1 &
pid=$!
pids="$pids $pid"
polled() { asked 303 || ended; }
wait_for 60 polled
asked 303 || fail "the channel never polled: $(tail -n 20 "$tmp/out") $(tail -n 20 "$tmp/c/log.log" 2>/dev/null)"
# The navigation bar is drawn with the window; the page is asked for when the tab shows.
shown() { asked $page_command || ended || { click "$company_tab"; sleep 1; false; }; }
wait_for 30 shown
asked $page_command || fail "the company page was not asked for: $(tail -n 20 "$tmp/out")"

# The link pressed and moved in small steps until the page tells of the drag's motion; the
# button stays down, so the drag and its loop go on. A press that began no drag (the page
# not drawn yet) is let go and tried again.
moves=0
dragging() {
    asked $drag_over && return 0
    ended && return 0
    if ! asked $drag_began && [ $moves -ge 12 ]; then
        xdotool mouseup 1
        moves=0
    fi
    if [ $moves = 0 ]; then
        xdotool mousemove $link_x $link_y mousedown 1
    fi
    moves=$((moves + 1))
    xdotool mousemove $((link_x + moves * 6)) $((link_y + moves * 4))
    false
}
wait_for 30 dragging
asked $drag_over || fail "no drag over the page: $(tail -n 20 "$tmp/out") $(cat "$tmp/requests.log")"

kill -TERM "$pid"
wait_for 30 ended || fail "the console still runs after SIGTERM during a drag: $(tail -n 20 "$tmp/out")"
reap "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code after SIGTERM during a drag: $(tail -n 30 "$tmp/out")"
grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "a sanitizer report: $(cat "$tmp/out")"
wait_for 5 asked 302 || fail "SIGTERM during a drag ended the console without a logout"
grep -q "^CorpIDs.0=dragcorp" "$tmp/c/Config.ini" ||
    fail "the settings were not written: $(cat "$tmp/c/Config.ini")"
# The quit's steps are logged: the loops ended before the window went.
log=$(cat "$tmp/out" "$tmp/c/log.log" 2>/dev/null)
echo "$log" | grep -q "the message loops end first" ||
    fail "the quit did not end the drag's loop first: $(echo "$log" | grep "Quit" | tail -n 20)"
xdotool mouseup 1
echo "quit during a drag end to end: ended with 0, the loops ended first, logout sent, settings written; all checks passed"
