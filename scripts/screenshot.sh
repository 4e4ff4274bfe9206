#!/bin/sh
# Runs the console against the simulated chat server's scenario on a virtual X display
# with a tray host and writes pictures of the screen at set points of the scenario.
#     ./scripts/screenshot.sh [output folder]      (default: screenshots/)
# Pictures: 01-login.png (the main window just after the login), 02-visitors.png
# (visitors arriving and browsing), 03-chatting.png (requests and chats under way),
# 04-operators.png (the operator-chat page), 05-web-page.png (the visitors' messages, a
# server page shown in the window), 06-chat-emoticons.png (a chat taken from the grid
# under way, a reply with an emoticon in the display, the emoticon picker open),
# 07-transfer.png (the transfer dialog over a company of colleagues in skill groups),
# 08-record-pane.png (the record pane of that chat's visitor: its related chats),
# 09-end-chat.png (Ctrl+W: the question whether to end the chat in front),
# 10-knowledge.png (the knowledge pane beside the chat with the server's FAQ, and the
# favourites menu open),
# 11-evaluation.png (that chat ended, the evaluation window open on it),
# 12-sms.png (the SMS page with a phone visitor's messages).
# The display is 1366 x 768, the most common laptop screen; the window fills it above the
# tray host's strip, as a maximised window does under a window manager.
set -eu
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshots}")
build=${VELQUIN_BUILD_DIR:-build}
if [ -z "${VELQUIN_SKIP_BUILD:-}" ]; then
    ./scripts/install-deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target velquin velquin_simserver velquin_dialog_shots
fi
exe=$(realpath "$build/src/velquin")
sim=$(realpath "$build/tests/velquin_simserver")
mkdir -p "$out"
tmp=$(mktemp -d)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# A display of its own, with a tray host so the console has a tray to close to.
display=":$((90 + $$ % 100))"
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
i=0
while ! xdpyinfo >/dev/null 2>&1 && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
    --transparent false --tint 0x404040 >"$tmp/trayer.log" 2>&1 &
pids="$pids $!"

"$sim" --port 0 --scenario >"$tmp/sim.log" 2>&1 &
pids="$pids $!"
url=""
i=0
while [ -z "$url" ] && [ $i -lt 100 ]; do
    sleep 0.1
    url=$(sed -n 's/.*server at \(http:[^ ]*\).*/\1/p' "$tmp/sim.log")
    i=$((i + 1))
done
[ -n "$url" ] || { echo "the simulated chat server did not start:"; cat "$tmp/sim.log"; exit 1; }

mkdir -p "$tmp/console/Data/Chat"
cp "$exe" "$tmp/console/velquin"
[ -d "$build/src/Data" ] && cp -r "$build/src/Data/." "$tmp/console/Data/"
[ -d "$build/src/face" ] && cp -r "$build/src/face" "$tmp/console/"
printf '[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=%s\r\nCurVelquinUrlIndex=0\r\nUpdateUrl=%s/product/VelquinUpdate/VelquinUpdate.inf\r\n[Proxy]\r\nType=1\r\n[evalue]\r\nchatendbeginevalue=1\r\n' \
    "$url" "$url" >"$tmp/console/Config.ini"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export VELQUIN_NONINTERACTIVE=1
"$tmp/console/velquin" "velquin://operatorID=demo/companyID=demo" >"$tmp/console.log" 2>&1 &
console=$!
pids="$console $pids"

shot() {
    import -window root "$out/$1" 2>/dev/null || {
        xwd -root -silent >"$tmp/shot.xwd" && convert "xwd:$tmp/shot.xwd" "$out/$1"
    }
    echo "wrote $out/$1"
}
window() { xdotool search --onlyvisible --name "Tarvo在线客服沟通平台" 2>/dev/null | head -n 1; }

# The first picture once the main window is up and has drawn its pages (the web engine
# takes a while to start on a virtual display).
i=0
while [ -z "$(window)" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
[ -n "$(window)" ] || { echo "the main window did not come up:"; cat "$tmp/console.log"; exit 1; }
# Without a window manager nothing maximises the window: it is given the screen above the
# tray host's 24-pixel strip.
fill() {
    for w in $(xdotool search --onlyvisible --name "Tarvo在线客服沟通平台" 2>/dev/null); do
        xdotool windowmove --sync "$w" 0 0 windowsize --sync "$w" 1366 744 >/dev/null 2>&1 || true
    done
}
sleep 1
fill
sleep 2
fill
shot 01-login.png
sleep 8
shot 02-visitors.png
sleep 12
shot 03-chatting.png
# The operator-chat page and then the visitors' messages page (a server page, made when
# first chosen) through the navigation bar on the left: a click on the Nth item shown
# (counted from 0) opens its page, as only a click does. The items stand 18 pixels apart
# from y = 140 at 1366 x 744.
nav() {
    w=$(window)
    [ -n "$w" ] || return 0
    xdotool mousemove --window "$w" 40 "$((140 + 18 * $1))" click 1 >/dev/null 2>&1 || true
}
# Points of the window as the layout puts them at 1366 x 744: the chat
# page holds the visitor grid above the chat, and the record pane above the knowledge pane
# to their right.
click() {
    w=$(window)
    [ -n "$w" ] || return 0
    xdotool mousemove --window "$w" "$1" "$2" click --repeat "${3:-1}" 1 >/dev/null 2>&1 || true
}
key() { xdotool key "$@" >/dev/null 2>&1 || true; }
face_x=${VELQUIN_FACE_BUTTON_X:-163}
face_y=${VELQUIN_FACE_BUTTON_Y:-611}
if command -v xdotool >/dev/null 2>&1; then
    # The waiting visitor's row (the first of the grid): a double click takes the chat.
    click 260 193 2
    sleep 4
    # A few words into the reply (the emoticon then shows clear of the picker's place).
    click 450 "$((face_y + 34))"
    xdotool type --delay 20 "Thank you for waiting, the price list is on its way " >/dev/null 2>&1 || true
    # The emoticon button; the picker's first cell has the focus: Space puts "/微笑" into
    # the reply, Ctrl+Enter (the default send key) sends it. Then the picker again, left
    # open for the picture.
    click "$face_x" "$face_y"
    sleep 1
    key space
    sleep 0.5
    key ctrl+Return
    sleep 3
    click "$face_x" "$face_y"
    sleep 1.5
    shot 06-chat-emoticons.png
    key Escape
    sleep 0.5
    # The record pane beside the chat: the related chats of the visitor taken.
    click "${VELQUIN_HISTORY_TAB_X:-1110}" "${VELQUIN_HISTORY_TAB_Y:-147}"
    sleep 3
    shot 08-record-pane.png
    # Ctrl+W asks whether to end the chat in front; the question stays open for the
    # picture and is cancelled. The closed picker took the X input focus with it: the
    # window gets it back first (there is no window manager to give it).
    w=$(window)
    [ -z "$w" ] || xdotool windowfocus --sync "$w" >/dev/null 2>&1 || true
    key ctrl+w
    sleep 1
    shot 09-end-chat.png
    key Escape
    sleep 0.5
    # The favourites menu of the menu bar, beside the knowledge pane.
    click 147 11
    sleep 1
    shot 10-knowledge.png
    key Escape
    sleep 0.5
    nav 1
    sleep 2
    shot 04-operators.png
    nav 4
    sleep 10
    shot 05-web-page.png
    # The SMS page (the third item shown), its first phone visitor chosen.
    nav 2
    sleep 2
    click 190 176
    sleep 2
    shot 12-sms.png
    # Back on the chat page, the chat taken above ends ("结束对话" on the tool bar, the
    # question answered); the evaluation window opens on it by itself.
    nav 0
    sleep 1
    click 36 50
    sleep 1
    # The question keeps the focus on "取消"; its "确定", where the window centres it.
    xdotool mousemove 609 382 click 1 >/dev/null 2>&1 || true
    sleep 6
    shot 11-evaluation.png
fi
kill -TERM "$console"
wait "$console" || { echo "the console ended with $?"; cat "$tmp/console.log"; exit 1; }
"$build/tests/velquin_dialog_shots" "$out/07-transfer.png"
