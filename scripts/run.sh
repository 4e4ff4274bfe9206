#!/bin/sh
# Builds the console, starts the simulated chat server with its scenario on loopback,
# points the console's Config.ini at it and starts the console (under xvfb-run when
# there is no display). Arguments go to the console, for example a protocol-URL login:
#     ./scripts/run.sh "velquin://operatorID=demo/companyID=demo"
# The simulated server accepts any company, operator and password.
set -eu
cd "$(dirname "$0")/.."
build=${VELQUIN_BUILD_DIR:-build}

./scripts/install-deps.sh
. ./scripts/compiler-cache.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target velquin velquin_simserver

exe="$build/src/velquin"
ini="$build/src/Config.ini"
simlog=$(mktemp)
simpid=""
cleanup() {
    [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
    rm -f "$simlog"
}
trap cleanup EXIT INT TERM

# shellcheck disable=SC2086 # the options are words to split
"$build/tests/velquin_simserver" --port 0 --scenario ${VELQUIN_SCENARIO_ARGS:-} >"$simlog" 2>&1 &
simpid=$!
url=""
i=0
while [ -z "$url" ] && [ $i -lt 100 ]; do
    sleep 0.1
    url=$(sed -n 's/.*server at \(http:[^ ]*\).*/\1/p' "$simlog")
    i=$((i + 1))
done
[ -n "$url" ] || { echo "the simulated chat server did not start:"; cat "$simlog"; exit 1; }
echo "simulated chat server at $url"

# Config.ini: the [Server] and [Proxy] sections are replaced (the server on loopback, no
# proxy, the update file on the same server); everything else the console saved stays.
# A first run also gets a company and an operator to start with.
tmp=$(mktemp)
if [ -f "$ini" ]; then
    awk 'BEGIN { skip = 0 }
         /^\[/ { name = tolower($0); gsub(/[\[\] \t\r]/, "", name); skip = (name == "server" || name == "proxy") }
         !skip { print }' "$ini" >"$tmp"
fi
{
    printf '[Server]\r\nVelquinUrlsCount=1\r\nVelquinUrls.0=%s\r\nCurVelquinUrlIndex=0\r\n' "$url"
    printf 'UpdateUrl=%s/product/VelquinUpdate/VelquinUpdate.inf\r\n' "$url"
    printf '[Proxy]\r\nType=1\r\n'
    if ! grep -qi '^\[login\]' "$tmp"; then
        printf '[Login]\r\nCorpIDsCount=1\r\nCorpIDs.0=demo\r\nCurCorpIDIndex=0\r\n'
        printf 'OpIDsCount=1\r\nOpIDs.0=demo\r\nCurOpIDIndex=0\r\n'
    fi
    cat "$tmp"
} >"$ini"
rm -f "$tmp"

# The browser engine refuses its sandbox as root.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    xvfb-run -a "$exe" "$@"
else
    "$exe" "$@"
fi
