#!/bin/sh
# End to end on an X display: a server page in a web tab ("公司信息") that opens a box of its
# own (alert, prompt, the file chooser, the "leave this page?" question). The console's end
# while such a box is open (SIGTERM, the X display lost) is a normal end: exit code 0 (1 for
# the lost display), no sanitizer report, the logout sent and the settings written back; so
# is SIGTERM with a dialog of the console's own open ("选项"). A page that alerts without
# end cannot hold the console: within a few boxes the operator stops its boxes, switches to
# another page and quits from the menu.
# Usage: page_boxes_e2e.sh <velquin executable> <velquin_simserver executable>
set -u
exe="$1"
sim="$2"
. "$(dirname "$0")/e2e_support.sh"
e2e_begin TERM
own_x 400
command -v xdotool >/dev/null 2>&1 || skip "no xdotool"

# Places on the main window as it first opens (at the top left of the screen, its own size):
# the navigation bar's "公司信息" and "本人信息", the web tab's "刷新", and the web page.
company_tab="28 168"
own_info_tab="28 186"
refresh_button="310 122"
page_point="500 400"
page_command=403      # the web page of "公司信息"
own_info_command=329  # the web page of "本人信息"

page() {
    printf "<!DOCTYPE html><html><head><meta charset='utf-8'><title>boxes</title></head>"
    printf "<body style='margin:0'>%s</body></html>" "$1"
}
page "<h1>alert</h1><script>setTimeout(function () { alert('x'); }, 300);</script>" >"$tmp/alert.html"
page "<script>setTimeout(function () { prompt('name?', 'me'); }, 300);</script>" >"$tmp/prompt.html"
page "<input type='file' style='display:block;width:100%;height:500px'>" >"$tmp/file.html"
page "<h1>leave</h1><script>window.onbeforeunload = function (e) {
  e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };</script>" >"$tmp/leave.html"
page "<h1>loop</h1><script>setInterval(function () { alert('loop'); }, 200);</script>" >"$tmp/loop.html"

click() { xdotool mousemove $1 click 1; }
# The boxes by their titles: the console's, and those of the web engine's own boxes
# ("Javascript Alert - <address>", its file chooser's "Open"), which a console without
# boxes of its own would show.
page_box="网页消息|^Javascript "
chooser_box="选择文件|^Open$|^打开$"
box_open() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
asked() { grep -q "cmd=$1\$\|cmd=$1&" "$tmp/requests.log" 2>/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# start PAGE: the simulated server with PAGE as the company page, and the console logged in
# to it with its main window up; the company page shown in its web tab.
run=0
start() {
    run=$((run + 1))
    # Emptied here, before the server starts: the redirection of its output happens in the
    # new process, which a loaded machine may run after this script reads the file again,
    # and the last server's address must not be read as this one's.
    : >"$tmp/requests.log"
    : >"$tmp/sim.out"
    "$sim" --port 0 --log "$tmp/requests.log" --web-page $page_command "$1" \
        >"$tmp/sim.out" 2>&1 &
    simpid=$!
    pids="$pids $simpid"
    wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"
    rm -rf "$tmp/c"
    program_folder "$tmp/c" "$exe" "$url"
    "$tmp/c/velquin" "velquin://operatorID=boxes/companyID=boxcorp$run" >"$tmp/out" 2>&1 &
    pid=$!
    polled() { asked 303 || ended; }
    wait_for 60 polled
    asked 303 || fail "the channel never polled: $(tail -n 20 "$tmp/out") $(tail -n 20 "$tmp/c/log.log" 2>/dev/null) $(cat "$tmp/requests.log")"
    # The navigation bar is drawn with the window; the page is asked for when the tab shows.
    shown() { asked $page_command || ended || { click "$company_tab"; sleep 1; false; }; }
    wait_for 30 shown
    asked $page_command || fail "the company page was not asked for: $(tail -n 20 "$tmp/out")"
}

# ends_well CODE WHAT: the console ends with CODE, without a sanitizer report, with its
# logout sent and the settings written back (the company of the login remembered).
ends_well() {
    wait_for 30 ended || fail "$2: the console still runs: $(tail -n 20 "$tmp/out")"
    wait "$pid"
    code=$?
    [ "$code" = "$1" ] || fail "$2: exit code $code: $(tail -n 30 "$tmp/out")"
    grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "$2: a sanitizer report: $(cat "$tmp/out")"
    wait_for 5 asked 302 || fail "$2: no logout"
    grep -q "^CorpIDs.0=boxcorp$run" "$tmp/c/Config.ini" ||
        fail "$2: the settings were not written: $(cat "$tmp/c/Config.ini")"
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
    echo "$2: ended with $code, logout sent, settings written"
}

# term_when_open WHAT: SIGTERM once the box $want shows, clicking at $at (when set) until
# it does, for a box that comes only on the operator's click; the console ends well.
clicked_open() { box_open "$want" || { [ -n "$at" ] && click "$at" && sleep 1 && box_open "$want"; }; }
term_when_open() {
    wait_for 30 clicked_open || fail "$1: no box: $(tail -n 20 "$tmp/out")"
    kill -TERM "$pid"
    ends_well 0 "SIGTERM with $1"
}

# The page's own boxes.
want="$page_box"
at=""
for kind in alert prompt; do
    start "$tmp/$kind.html"
    term_when_open "an open $kind"
done
# The file chooser opens on a click on the page's file field.
start "$tmp/file.html"
want="$chooser_box"
at="$page_point"
term_when_open "an open file chooser"
# The engine asks before it leaves a page that wants to stay, and only once the page had a
# click of the operator's: then "刷新" asks.
start "$tmp/leave.html"
click "$page_point"
want="$page_box"
at="$refresh_button"
term_when_open "the leave-page box open"

# A dialog of the console's own runs a loop of its own too: "选项", first item of "工具(T)".
start "$tmp/file.html"
want="^选项$"
at=""
main_window="^Tarvo在线客服沟通平台$"
opened() {
    box_open "$want" && return 0
    xdotool search --onlyvisible --name "$main_window" | head -n 1 | xargs -r xdotool windowfocus 2>/dev/null
    xdotool key alt+t
    sleep 1
    xdotool key Return
    sleep 1
    box_open "$want"
}
wait_for 30 opened || fail "options: the dialog did not open: $(tail -n 20 "$tmp/out")"
term_when_open "the options dialog open"

# A page that alerts every 200 ms: each box is answered with the stop box ticked where it
# shows ("禁止此页再显示对话框(&P)"), until none comes back.
start "$tmp/loop.html"
wait_for 30 box_open "$page_box" || fail "loop: no box: $(tail -n 20 "$tmp/out")"
boxes=0
while box_open "$page_box"; do
    [ $boxes -lt 5 ] || fail "loop: the boxes still come after $boxes answers"
    # The keys go to the box that has the focus: the newest.
    xdotool search --onlyvisible --name "$page_box" | tail -n 1 | xargs -r xdotool windowfocus 2>/dev/null
    # The check box's key clicks it a moment later, as if pressed: then the answer.
    xdotool key alt+p
    sleep 0.5
    xdotool key Return
    boxes=$((boxes + 1))
    # The next box is back within 200 ms of an answer; none in a second and a half: stopped.
    sleep 0.3
    back() { box_open "$page_box"; }
    wait_for 1 back || sleep 0.5
done
click "$own_info_tab"
wait_for 10 asked $own_info_command || fail "loop: the operator could not switch to another page"
box_open "$page_box" && fail "loop: a box came back"
# "退出" is the last item of the system menu.
xdotool key alt+s
sleep 1
xdotool key Up Return
ends_well 0 "quit from the menu after $boxes boxes of an alerting page"

# The X display lost with a box open: the console ends as on every lost display.
start "$tmp/alert.html"
wait_for 30 box_open "$page_box" || fail "display loss: no box: $(tail -n 20 "$tmp/out")"
end_x
ends_well 1 "the X display lost with an open alert"

echo "page boxes end to end: all checks passed"
