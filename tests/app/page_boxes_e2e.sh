#!/bin/sh
# End to end on an X display: a server page in a web tab ("公司信息") that opens a box of its
# own (alert, prompt, the file chooser, the "leave this page?" question). The console's end
# while such a box is open (SIGTERM, the X display lost) is a normal end: exit code 0 (1 for
# the lost display), no sanitizer report, the logout sent and the settings written back; so
# is SIGTERM with a dialog of the console's own open ("选项"). A page that alerts without
# end cannot hold the console: within a few boxes the operator stops its boxes, switches to
# another page and quits from the menu; so can a page whose boxes come from ever new origins.
# A page whose boxes are stopped can still be left: "刷新" loads it again without the
# leave-page question, and its new load's boxes show again.
# Each step says where the script stands as it begins ("step: ..."), so a run cut off by a
# time-out shows the last one.
# Usage: page_boxes_e2e.sh <velquin executable> <velquin_simserver executable>
# VELQUIN_TEST_WEB_PAGE_DELAY_MS (by hand, default 0): the simulated server answers every
# web-tab page that many milliseconds after it was asked for, as a slow server does.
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

# A test page with BODY. Each page tells the simulated server (a request to the server's own
# address, in its request log) that it has loaded and that it had a press of the operator's
# mouse, each report with the id of that load of the page: "/e2e-step?cmd=page-loaded&page=ID"
# and "cmd=page-clicked&page=ID". A box of the page's own is ever asked for in a page that
# is there, and the engine asks before it leaves a page only once that page had a click.
# e2eLoaded is fulfilled once the server has the report that the page loaded.
page() {
    printf "<!DOCTYPE html><html><head><meta charset='utf-8'><title>boxes</title>"
    printf "<script>var e2eId = Math.floor(Math.random() * 1e9), e2eSent = 0;
function e2eReport(what) {
  return fetch('/e2e-step?cmd=' + what + '&page=' + e2eId + '&n=' + (++e2eSent),
               {cache: 'no-store'}).catch(function () {});
}
var e2eLoaded = new Promise(function (done) {
  addEventListener('load', function () { e2eReport('page-loaded').then(done); });
});
addEventListener('mousedown', function () { e2eReport('page-clicked'); }, true);
</script></head>"
    printf "<body style='margin:0'>%s</body></html>" "$1"
}
page "<h1>alert</h1><script>setTimeout(function () { alert('x'); }, 300);</script>" >"$tmp/alert.html"
page "<script>setTimeout(function () { prompt('name?', 'me'); }, 300);</script>" >"$tmp/prompt.html"
page "<input type='file' style='display:block;width:100%;height:500px'>" >"$tmp/file.html"
page "<h1>leave</h1><script>window.onbeforeunload = function (e) {
  e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };</script>" >"$tmp/leave.html"
page "<h1>loop</h1><script>setInterval(function () { alert('loop'); }, 200);</script>" >"$tmp/loop.html"
# A frame of a new origin every 300 ms: the server's own address under a host name of its
# own ("f1.localhost", "f2.localhost", ...; the web engine takes every name under
# "localhost" for this machine), whose page (the command frame_command) alerts once.
frame_command=404
page "<h1>origins</h1><script>var frames = 0; setInterval(function () {
  var f = document.createElement('iframe');
  f.src = location.protocol + '//f' + (++frames) + '.localhost:' + location.port +
      location.pathname + '?cmd=$frame_command&frame=' + frames;
  document.body.appendChild(f); }, 300);</script>" >"$tmp/origins.html"
echo "<!DOCTYPE html><html><body><script>alert('frame');</script></body></html>" >"$tmp/frame.html"
# Once its load is reported, two alerts and then a report that they returned
# ("page-alerted"); then it wants to stay.
page "<h1>stay</h1><script>e2eLoaded.then(function () { alert('one'); alert('two');
  e2eReport('page-alerted'); });
window.onbeforeunload = function (e) {
  e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };</script>" >"$tmp/stay.html"

click() { xdotool mousemove $1 click 1; }
# The boxes by their titles: the console's, and those of the web engine's own boxes
# ("Javascript Alert - <address>", its file chooser's "Open"), which a console without
# boxes of its own would show.
page_box="网页消息|^Javascript "
chooser_box="选择文件|^Open$|^打开$"
box_open() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
asked() { grep -q "cmd=$1\$\|cmd=$1&" "$tmp/requests.log" 2>/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# The page's reports (page()): the id of the page's last load, empty before it loaded; the
# loads so far; whether the page's last load had REPORT ("page-clicked", "page-alerted").
last_load() {
    sed -n 's/.*cmd=page-loaded&page=\([0-9]*\)&.*/\1/p' "$tmp/requests.log" 2>/dev/null | tail -n 1
}
loads() { grep -c "cmd=page-loaded&" "$tmp/requests.log" 2>/dev/null; }
page_loaded() { [ -n "$(last_load)" ]; }
reported() {
    load=$(last_load)
    [ -n "$load" ] && grep -q "cmd=$1&page=$load&" "$tmp/requests.log" 2>/dev/null
}
# clicked_in_page: the page's last load had the operator's click; else it clicks it once.
clicked_in_page() {
    reported page-clicked && return 0
    click "$page_point"
    sleep 1
    reported page-clicked
}
# page_ready WHAT: the page has loaded and had the operator's click (clicking it until it
# had); else the test fails, naming WHAT.
page_ready() {
    wait_for 30 page_loaded || fail "$1: the page never loaded: $(tail -n 20 "$tmp/out")"
    wait_for 30 clicked_in_page || fail "$1: the page never had the click: $(tail -n 20 "$tmp/out")"
}
main_window="^Tarvo在线客服沟通平台$"
focus_main() {
    xdotool search --onlyvisible --name "$main_window" | head -n 1 | xargs -r xdotool windowfocus 2>/dev/null
}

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
        --web-page $frame_command "$tmp/frame.html" \
        --web-page-delay "${VELQUIN_TEST_WEB_PAGE_DELAY_MS:-0}" >"$tmp/sim.out" 2>&1 &
    simpid=$!
    pids="$pids $simpid"
    wait_for 10 sim_address "$tmp/sim.out" || fail "the simulated server did not start: $(cat "$tmp/sim.out")"
    rm -rf "$tmp/c"
    program_folder "$tmp/c" "$exe" "$url"
    "$tmp/c/velquin" "velquin://operatorID=boxes/companyID=boxcorp$run" >"$tmp/out" 2>&1 &
    pid=$!
    pids="$pids $pid"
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
    reap "$pid"
    code=$?
    [ "$code" = "$1" ] || fail "$2: exit code $code: $(tail -n 30 "$tmp/out")"
    grep -q "AddressSanitizer\|runtime error:" "$tmp/out" && fail "$2: a sanitizer report: $(cat "$tmp/out")"
    wait_for 5 asked 302 || fail "$2: no logout"
    grep -q "^CorpIDs.0=boxcorp$run" "$tmp/c/Config.ini" ||
        fail "$2: the settings were not written: $(cat "$tmp/c/Config.ini")"
    kill "$simpid" 2>/dev/null
    reap "$simpid" 2>/dev/null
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
    step "SIGTERM with an open $kind"
    start "$tmp/$kind.html"
    term_when_open "an open $kind"
done
# The file chooser opens on a click on the page's file field, once the page is there.
step "SIGTERM with an open file chooser"
start "$tmp/file.html"
wait_for 30 page_loaded || fail "file chooser: the page never loaded: $(tail -n 20 "$tmp/out")"
want="$chooser_box"
at="$page_point"
term_when_open "an open file chooser"
# The engine asks before it leaves a page that wants to stay, and only once that page had a
# click of the operator's: then "刷新" asks. Each "刷新" that left the page (the engine did
# not ask) brings a new load, which has to have the click before the next "刷新".
step "SIGTERM with the leave-page box open"
start "$tmp/leave.html"
refresh_asks() {
    box_open "$page_box" && return 0
    [ "$(loads)" -gt "$refreshed_at" ] || return 1
    clicked_in_page || return 1
    refreshed_at=$(loads)
    click "$refresh_button"
    sleep 1
    box_open "$page_box"
}
refreshed_at=0
wait_for 60 refresh_asks ||
    fail "the leave-page box open: no box after $(loads) loads of the page: $(tail -n 20 "$tmp/out")"
kill -TERM "$pid"
ends_well 0 "SIGTERM with the leave-page box open"

# A dialog of the console's own runs a loop of its own too: "选项", first item of "工具(T)".
step "SIGTERM with the options dialog open"
start "$tmp/file.html"
want="^选项$"
at=""
opened() {
    box_open "$want" && return 0
    focus_main
    xdotool key alt+t
    sleep 1
    xdotool key Return
    sleep 1
    box_open "$want"
}
wait_for 30 opened || fail "options: the dialog did not open: $(tail -n 20 "$tmp/out")"
term_when_open "the options dialog open"

# answer_box [stop]: answers the newest box of the page ("确定"), with the stop box ticked
# ("禁止此页再显示对话框(&P)", where it shows) when asked to, and waits until it has gone,
# so that no later key goes to a box that is closing.
answer_box() {
    box=$(xdotool search --onlyvisible --name "$page_box" 2>/dev/null | tail -n 1)
    [ -n "$box" ] || return 0
    # The keys go to the box that has the focus.
    xdotool windowfocus "$box" 2>/dev/null
    # The check box's key clicks it a moment later, as if pressed: then the answer.
    [ "${1:-}" = stop ] && xdotool key alt+p && sleep 0.5
    xdotool key Return
    answered() { ! xdotool search --onlyvisible --name "$page_box" 2>/dev/null | grep -qx "$box"; }
    # A box still there (its keys went astray) is answered again by the next call.
    wait_for 10 answered || true
}

# stop_boxes WHAT MOST: the page's boxes, each answered with the stop box ticked where it
# shows, until none comes back; the test fails when they still come after MOST answers.
# $boxes holds the count of answers.
stop_boxes() {
    wait_for 30 box_open "$page_box" || fail "$1: no box: $(tail -n 20 "$tmp/out")"
    boxes=0
    while box_open "$page_box"; do
        [ $boxes -lt "$2" ] || fail "$1: the boxes still come after $boxes answers: $(
            xdotool search --onlyvisible --name "$page_box" getwindowname %@ 2>/dev/null)"
        answer_box stop
        boxes=$((boxes + 1))
        # The next box is back within 300 ms of an answer; none in a second and a half:
        # stopped.
        sleep 0.3
        wait_for 1 box_open "$page_box" || sleep 0.5
    done
}

# quit_from_menu WHAT: "退出", the last item of the system menu; the console ends well.
quit_from_menu() {
    focus_main
    xdotool key alt+s
    sleep 1
    xdotool key Up Return
    ends_well 0 "$1"
}

# A page that alerts every 200 ms is stopped within a few answers; the operator switches
# to another page and quits from the menu.
step "an alerting page"
start "$tmp/loop.html"
stop_boxes loop 5
click "$own_info_tab"
wait_for 10 asked $own_info_command || fail "loop: the operator could not switch to another page"
box_open "$page_box" && fail "loop: a box came back"
quit_from_menu "quit from the menu after $boxes boxes of an alerting page"

# A page whose boxes come each from a new origin is stopped all the same, within 4 answers;
# then the operator quits from the menu.
step "a page whose boxes come from ever new origins"
start "$tmp/origins.html"
stop_boxes origins 4
quit_from_menu "quit from the menu after $boxes boxes from new origins"

# A page whose boxes are stopped and that wants to stay still loads again on "刷新" (once it
# had the click, after which the engine asks), without the leave-page question; "刷新" ends
# the stop, so the boxes of its new load show again.
step "a stopped page that wants to stay, and \"刷新\""
start "$tmp/stay.html"
wait_for 30 box_open "$page_box" || fail "stay: no box: $(tail -n 20 "$tmp/out")"
answer_box
stop_boxes stay 2
wait_for 30 reported page-alerted || fail "stay: the alerts did not return: $(tail -n 20 "$tmp/out")"
page_ready stay
first_load=$(last_load)
click "$refresh_button"
# A box of the new load comes only once that load is reported; one before is the leave-page
# question (the box is looked for first, so a load reported meanwhile is seen).
new_load_box() {
    box_open "$page_box" || return 1
    [ "$(last_load)" != "$first_load" ] ||
        fail "stay: the leave-page question on \"刷新\" of a stopped page: $(tail -n 20 "$tmp/out")"
}
wait_for 30 new_load_box ||
    fail "stay: no box of the new load after \"刷新\" ($(loads) loads): $(tail -n 20 "$tmp/out")"
alerted_again() { reported page-alerted || { answer_box; false; }; }
wait_for 30 alerted_again ||
    fail "stay: the new load's alerts did not return: $(tail -n 20 "$tmp/out")"
kill -TERM "$pid"
ends_well 0 "a stopped page loaded again on \"刷新\" without the leave-page question, its boxes shown again; SIGTERM"

# The X display lost with a box open: the console ends as on every lost display.
step "the X display lost with an open alert"
start "$tmp/alert.html"
wait_for 30 box_open "$page_box" || fail "display loss: no box: $(tail -n 20 "$tmp/out")"
end_x
ends_well 1 "the X display lost with an open alert"

echo "page boxes end to end: all checks passed"
