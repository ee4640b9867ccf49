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
        if grep -q '^GOAL	' "$output"; then
            grep '^GOAL	\|^FIGURE	' "$output" | sed "s/\$/	$run/" >>"$goals"
        else
            printf 'GOAL\t%s\tno figure\ta GOAL line\tmissed\t%s\n' "$name" "$run" >>"$goals"
        fi
    done
    run=$((run + 1))
done

# The worst run of each goal: a missed one first, then the one whose figure (its first number) lies
# furthest on the wrong side of the goal; a figure line is given by its last run.
awk -F '\t' -v repeat="$repeat" '
    function value(text) { return match(text, /-?[0-9]+(\.[0-9]+)?/) ? substr(text, RSTART, RLENGTH) + 0 : 0 }
    $1 == "FIGURE" { if (!($2 in figure)) order[++n] = $2; figure[$2] = $3; next }
    {
        if (!($2 in line)) { order[++n] = $2; worse = 1 }
        else {
            old = line[$2]; split(old, f, "\t")
            if (f[5] != $5) worse = $5 == "missed"
            else worse = ($4 ~ /^>=/) ? value($3) < value(f[3]) : value($3) > value(f[3])
        }
        if (worse) line[$2] = $0
    }
    END {
        for (i = 1; i <= n; ++i) {
            work = order[i]
            if (work in figure) { printf "        %s: %s\n", work, figure[work]; continue }
            split(line[work], f, "\t")
            suffix = repeat > 1 ? sprintf(", worst of %d (run %s)", repeat, f[6]) : ""
            printf "%-7s %s: %s (goal %s)%s\n", f[5], work, f[3], f[4], suffix
        }
    }' "$goals" | tee "$output"
! grep -q '^missed' "$output"
