// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The figures of runs that alternate with their baseline: a goal compares the medians of both sides,
// and the ratios of the pairs show the spread.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace skellion::bench {

// The median of the runs; 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The least and the greatest of over[i] / under[i] over the pairs that both sides ran.
struct PairSpread {
    size_t pairs = 0;
    double low = 0;
    double high = 0;
};
inline PairSpread SpreadOfPairs(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(over.size(), under.size()); ++i)
        ratios.push_back(over[i] / under[i]);
    if (ratios.empty())
        return {};
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return {ratios.size(), *low, *high};
}

// The GOAL line of a speed of ours as a share of curl's: the ratio of the medians, the spread of the
// pairs and both medians in ms, with msDecimals decimals. Nothing while ours ran none.
inline void PrintSpeedGoal(const char* work, const std::vector<double>& ours, const std::vector<double>& curl,
                           int msDecimals, double goal) {
    if (ours.empty())
        return;
    const double ratio = Median(curl) / Median(ours);
    const PairSpread pairs = SpreadOfPairs(curl, ours);
    std::printf(
        "GOAL\t%s, median of %zu alternated pairs\t%.2fx curl's speed (pairs %.2f-%.2f; ours %.*f ms, "
        "curl %.*f ms)\t>= %.2fx\t%s\n",
        work, pairs.pairs, ratio, pairs.low, pairs.high, msDecimals, Median(ours) * 1000, msDecimals,
        Median(curl) * 1000, goal, ratio >= goal ? "met" : "missed");
}

} // namespace skellion::bench
