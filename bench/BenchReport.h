#pragma once

// A console reporter that also keeps the time of every benchmark, so that a program can print
// the ratios of its runs measured in the same process at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace crivex::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Seconds (or the benchmark's unit) per iteration: the median when repetitions ran. Keyed by
    // the function's name, with "/" and the arguments where it has any ("BM_OpenWeb/200000").
    std::map<std::string, double> times;
    // How wide the label column of printRatio is.
    int labelWidth = 34;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : !times.count(name))
                times[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool has(const std::string &name) const { return times.count(name) != 0; }

    // Prints "what ratio R.RRx", with the goal when there is one; nothing when a run is missing.
    void printRatio(const char *what, const std::string &ours, const std::string &floor, double goal = 0) const {
        if (!has(ours) || !has(floor))
            return;
        const double r = times.at(ours) / times.at(floor);
        if (goal > 0)
            std::printf("%-*s ratio %.2fx (goal at most %.2fx) %s\n", labelWidth, what, r, goal, r <= goal ? "ok" : "MISSED");
        else
            std::printf("%-*s ratio %.2fx\n", labelWidth, what, r);
    }
};

} // namespace crivex::bench
