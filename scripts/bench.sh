#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks and runs each one pinned to the cores that its goals name, then prints one
# line per goal (work, figure, goal, met or missed), collected from the GOAL lines that every
# benchmark prints, and the FIGURE lines (work, figure) of what is measured without a goal.
# With --repeat N every benchmark runs N times in a row and each goal is given by its worst run: a goal
# missed in one of them is missed. Ends with status 1 when a goal is missed or a benchmark printed
# none. Not part of CI: the figures only mean something on a machine that is not busy with other work.
set -eu
cd "$(dirname "$0")/.."
repeat=1
if [ "${1:-}" = --repeat ]; then
    repeat=$2
    shift 2
fi
cmake --preset bench >/dev/null
cmake --build --preset bench -j"${JOBS:-3}" >/dev/null
export QT_QPA_PLATFORM=offscreen

goals=$(mktemp)
output=$(mktemp)
trap 'rm -f "$goals" "$output"' EXIT
run=1
while [ "$run" -le "$repeat" ]; do
    for program in build/bench/bench/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] || continue
        name=$(basename "$program")
        case "$name" in
            bench_linkbase) cores=0 ;; # its goals hold on one core
            bench_find) cores=0 ;;
            *) cores=0,1 ;;            # two cores, as on the CI machines
        esac
        echo "run $run of $repeat: $name, on cores $cores" >&2
        # Whole processes draw on a real X server, as a person's start does.
        if [ "$name" = bench_process ] && command -v xvfb-run >/dev/null; then
            xvfb-run -a -s '-screen 0 1280x1024x24' taskset -c "$cores" "$program" >"$output" 2>/dev/null || true
        else
            taskset -c "$cores" "$program" >"$output" 2>/dev/null || true
        fi
        # Each line is known by its program and its place among the program's lines: its text carries
        # figures of its own run.
        if grep -q '^GOAL	' "$output"; then
            grep '^GOAL	\|^FIGURE	' "$output" |
                awk -v name="$name" -v run="$run" '{ printf "%s:%d\t%s\t%s\n", name, NR, $0, run }' >>"$goals"
        else
            printf '%s:0\tGOAL\t%s\tno figure\ta GOAL line\tmissed\t%s\n' "$name" "$name" "$run" >>"$goals"
        fi
    done
    run=$((run + 1))
done

# The worst run of each goal: a missed one first, then the one whose figure (its first number) lies
# furthest on the wrong side of the goal; a figure without a goal is given by its last run.
awk -F '\t' -v repeat="$repeat" '
    function value(text) { return match(text, /-?[0-9]+(\.[0-9]+)?/) ? substr(text, RSTART, RLENGTH) + 0 : 0 }
    !($1 in line) { order[++n] = $1; line[$1] = $0; next }
    $2 == "FIGURE" { line[$1] = $0; next }
    {
        split(line[$1], f, "\t")
        if (f[6] != $6) worse = $6 == "missed"
        else worse = ($5 ~ /^>=/) ? value($4) < value(f[4]) : value($4) > value(f[4])
        if (worse) line[$1] = $0
    }
    END {
        for (i = 1; i <= n; ++i) {
            split(line[order[i]], f, "\t")
            if (f[2] == "FIGURE") { printf "        %s: %s\n", f[3], f[4]; continue }
            suffix = repeat > 1 ? sprintf(", worst of %d (run %s)", repeat, f[7]) : ""
            printf "%-7s %s: %s (goal %s)%s\n", f[6], f[3], f[4], f[5], suffix
        }
    }' "$goals" | tee "$output"
! grep -q '^missed' "$output"
