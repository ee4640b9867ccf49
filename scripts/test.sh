#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test of a build tree inside a private D-Bus session with an unlocked keyring,
# on the offscreen platform.
set -eu
build=${1:-build/asan}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}
# The keyring below answers: a keychain test fails rather than skips without it.
export SKELLION_REQUIRE_SECRET_SERVICE=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The keyring lives in a folder of its own, never in the user's real keyrings.
exec dbus-run-session -- sh -c '
    keyrings=$(mktemp -d) &&
    printf %s skellion-test | XDG_DATA_HOME="$keyrings" gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)"; rc=$?; rm -rf "$keyrings"; exit $rc' sh "$build"
