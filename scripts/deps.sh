#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing Skellion need on Debian 12.
set -eu
packages="build-essential cmake pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev libgl-dev qt6-translations-l10n
  libpugixml-dev qtkeychain-qt6-dev libcurl4-openssl-dev libsecret-1-0 gnome-keyring dbus xdg-utils
  libbenchmark-dev curl clang libclang-rt-14-dev libxml2-utils
  desktop-file-utils appstream lintian dpkg-dev fakeroot file librsvg2-bin
  fonts-dejavu-core fonts-wine xvfb xauth imagemagick xdotool"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
missing=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null | awk '$4 != "installed" {print $1}')
for p in $packages; do dpkg-query -W "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$(echo $missing)" ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
