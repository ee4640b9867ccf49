#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one fuzz target and runs it on its seeds for a number of seconds:
#   sh scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
# NAME is a folder of tests/fuzz (sync, links, answer, registry, headers, tasklist, uploader). The inputs that
# the run adds stay in build/fuzz/corpus/NAME, a finding in build/fuzz/findings/NAME/; the tree is not
# changed.
# A finding, or a target that does not build, ends the script with an error.
# Several processes at once: sh scripts/fuzz.sh links 600 -jobs=4 -workers=4
set -eu
[ $# -ge 2 ] || { echo "usage: $0 NAME SECONDS [libFuzzer options...]" >&2; exit 2; }
name=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seeds=$root/tests/fuzz/$name
[ -d "$seeds/corpus" ] || { echo "$0: no fuzz target $name" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DSKELLION_FUZZ=ON -DSKELLION_CORE_ONLY=ON \
        -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target "fuzz_$name" -j"${FUZZ_BUILD_JOBS:-3}"

# The targets save files for every input: in memory a flush to disk costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
mkdir -p "$build/corpus/$name" "$build/findings/$name"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# With -jobs the workers write their logs into the current folder.
cd "$build/findings/$name"
exec "$build/tests/fuzz/fuzz_$name" -dict="$seeds/$name.dict" -max_total_time="$seconds" \
    -artifact_prefix="$build/findings/$name/" -print_final_stats=1 "$@" "$build/corpus/$name" "$seeds/corpus"
