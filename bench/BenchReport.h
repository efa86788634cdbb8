#pragma once

// A subject measured against its floor in one process: one warm-up run of each, then floor,
// subject, floor, subject… so that a drift in the machine's load falls on both sides alike. The
// report gives the median and the minimum of each side, the ratio of the medians and that of the
// minimums.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace crivex::bench {

// One side's times in milliseconds and what its last run counted (rows, keys, bytes).
struct Side {
    std::string label;
    std::vector<double> ms;
    long long count = 0;

    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

struct Comparison {
    std::string name;
    Side floor, subject;
    // The subject's median is to be at most goal times the floor's; 0 when there is no goal.
    double goal = 0;

    double ratio() const { return floor.median() > 0 ? subject.median() / floor.median() : 0; }
};

// One way of doing the work: run returns what it counted; prepare, when given, runs untimed
// before each run (to undo what the previous run left, for instance). A way that times itself
// (the slowest of several loads, say) gives timedRun instead of run: the milliseconds that count.
struct Way {
    std::string label;
    std::function<long long()> run;
    std::function<void()> prepare = {};
    std::function<double(long long &count)> timedRun = {};
};

inline double MillisecondsOf(const Way &way, long long &count)
{
    if (way.prepare)
        way.prepare();
    if (way.timedRun)
        return way.timedRun(count);
    const auto start = std::chrono::steady_clock::now();
    count = way.run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline Comparison Alternate(std::string name, int repetitions, const Way &floor, const Way &subject, double goal = 0)
{
    Comparison c{std::move(name), {floor.label, {}, 0}, {subject.label, {}, 0}, goal};
    MillisecondsOf(floor, c.floor.count);
    MillisecondsOf(subject, c.subject.count);
    for (int rep = 0; rep < repetitions; ++rep) {
        c.floor.ms.push_back(MillisecondsOf(floor, c.floor.count));
        c.subject.ms.push_back(MillisecondsOf(subject, c.subject.count));
    }
    return c;
}

inline void Print(const Comparison &c)
{
    std::printf("%s (%zu pairs after a warm-up)\n", c.name.c_str(), c.floor.ms.size());
    for (const Side *side : {&c.floor, &c.subject})
        std::printf("  %-7s %-44s median %10.2f ms  min %10.2f ms  (%lld)\n", side == &c.floor ? "floor" : "subject",
                    side->label.c_str(), side->median(), side->min(), side->count);
    const double r = c.ratio();
    std::printf("  ratio of medians %.2fx", r);
    if (r > 0 && r < 1)
        std::printf(" (the subject %.2fx as fast)", 1 / r);
    if (c.goal > 0)
        std::printf(" (goal at most %.2fx) %s", c.goal, r <= c.goal ? "ok" : "MISSED");
    // The least disturbed run of each side: steadier than the medians on a busy machine.
    std::printf("; ratio of minimums %.2fx\n", c.floor.min() > 0 ? c.subject.min() / c.floor.min() : 0);
    std::fflush(stdout);
}

inline Comparison AlternateAndPrint(std::string name, int repetitions, const Way &floor, const Way &subject,
                                    double goal = 0)
{
    Comparison c = Alternate(std::move(name), repetitions, floor, subject, goal);
    Print(c);
    return c;
}

} // namespace crivex::bench
