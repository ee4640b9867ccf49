#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program with its arguments in a D-Bus session and an unlocked keyring of its own, for tests
# that change the keyring's state (lock it) and must not disturb the other tests.
set -eu
keyrings=$(mktemp -d)
trap 'rm -rf "$keyrings"' EXIT
printf %s skellion-test | XDG_DATA_HOME="$keyrings" gnome-keyring-daemon --unlock --components=secrets >/dev/null
SKELLION_OWN_KEYRING=1 "$@"
