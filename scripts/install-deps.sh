#!/bin/sh
# Installs every Debian package the console, its tests and benchmarks need.
# Quick when everything is already present: apt-get runs only for what is missing.
set -eu
PKGS="build-essential cmake ninja-build ccache pkg-config git clang lld libclang-rt-14-dev
qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev libqt6svg6
qt6-translations-l10n
libgl1-mesa-dev libcurl4-openssl-dev libpugixml-dev libboost-regex-dev
libjpeg62-turbo-dev libgumbo-dev libxslt1-dev libsecret-1-dev libglib2.0-dev libxss-dev libx11-dev libxcb1-dev
googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev
xvfb xauth x11-apps x11-utils trayer xdotool imagemagick ca-certificates fonts-noto-cjk tinyproxy openssl
fonts-noto-color-emoji python3-fonttools adwaita-icon-theme"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
fi
