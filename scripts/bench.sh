#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks and runs each one pinned to the cores that its goals name, then prints one
# line per goal (work, figure, goal, met or missed), collected from the GOAL lines that every
# benchmark prints. Ends with status 1 when a goal is missed or a benchmark printed none. Not part of
# CI: the figures only mean something on a machine that is not busy with other work.
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j"${JOBS:-3}" >/dev/null
export QT_QPA_PLATFORM=offscreen

goals=$(mktemp)
output=$(mktemp)
trap 'rm -f "$goals" "$output"' EXIT
for program in build/bench/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    case "$name" in
        bench_linkbase) cores=0 ;; # its goals hold on one core
        bench_find) cores=0 ;;
        *) cores=0,1 ;;            # two cores, as on the CI machines
    esac
    echo "$name, on cores $cores" >&2
    # Whole processes draw on a real X server, as a person's start does.
    if [ "$name" = bench_process ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a -s '-screen 0 1280x1024x24' taskset -c "$cores" "$program" >"$output" 2>/dev/null || true
    else
        taskset -c "$cores" "$program" >"$output" 2>/dev/null || true
    fi
    if grep -q '^GOAL	' "$output"; then
        grep '^GOAL	' "$output" >>"$goals"
    else
        printf 'GOAL\t%s\tno figure\ta GOAL line\tmissed\n' "$name" >>"$goals"
    fi
done

awk -F '\t' '{ printf "%-7s %s: %s (goal %s)\n", $5, $2, $3, $4 }' "$goals"
! grep -q '	missed$' "$goals"
