#pragma once

// Paired timing for the benchmarks. Ours and the peer run in alternation after one warm-up
// run of each, and every pair gives one ratio, so that a slow moment of the machine hits
// both sides of a pair alike. The order inside a pair swaps from pair to pair. The figure
// is the median ratio with the smallest and largest ratio seen.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bench {

constexpr int kDefaultPairs = 7;

struct PairedFigures
{
    int pairs = 0;
    double oursMedian = 0, peerMedian = 0;  // seconds
    double ratioMedian = 0, ratioMin = 0, ratioMax = 0;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each function runs its side once and returns its wall time in seconds.
inline PairedFigures timePairs(int pairs, const std::function<double()>& ours,
                               const std::function<double()>& peer)
{
    ours();
    peer();
    std::vector<double> oursTimes, peerTimes, ratios;
    for (int i = 0; i < pairs; ++i) {
        double a = 0, b = 0;
        if (i % 2 == 0) {
            a = ours();
            b = peer();
        } else {
            b = peer();
            a = ours();
        }
        oursTimes.push_back(a);
        peerTimes.push_back(b);
        ratios.push_back(a / b);
    }
    PairedFigures f;
    f.pairs = pairs;
    f.oursMedian = median(oursTimes);
    f.peerMedian = median(peerTimes);
    f.ratioMedian = median(ratios);
    f.ratioMin = *std::min_element(ratios.begin(), ratios.end());
    f.ratioMax = *std::max_element(ratios.begin(), ratios.end());
    return f;
}

inline void printFigures(const char* job, const char* oursName, const char* peerName,
                         const PairedFigures& f, const char* target)
{
    std::printf("%s\n", job);
    std::printf("  %-22s %.3f s (median of %d)\n", oursName, f.oursMedian, f.pairs);
    std::printf("  %-22s %.3f s (median of %d)\n", peerName, f.peerMedian, f.pairs);
    std::printf("  ratio, median of pairs: %.4f  (min %.4f, max %.4f; target %s)\n",
                f.ratioMedian, f.ratioMin, f.ratioMax, target);
}

// The number of pairs from the first argument, at least 5.
inline int pairsFrom(int argc, char** argv, int fallback = kDefaultPairs)
{
    const int asked = argc > 1 ? std::atoi(argv[1]) : fallback;
    return std::max(5, asked);
}

}  // namespace bench
