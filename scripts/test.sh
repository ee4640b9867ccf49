#!/bin/sh
# Runs every test of a build tree inside a private D-Bus session with an unlocked keyring,
# on the offscreen platform.
set -eu
build=${1:-build/asan}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec dbus-run-session -- sh -c '
    printf %s skellion-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)"' sh "$build"
