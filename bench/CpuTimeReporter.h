#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Prints the runs as the console reporter does and keeps each run's CPU time per iteration, in
// seconds, so that a program can print its comparison table after the runs. Repeated runs
// (--benchmark_repetitions, best with --benchmark_enable_random_interleaving) give their median,
// which the load of a shared machine disturbs far less than any single run.
class CpuTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                cpuSeconds[run.benchmark_name()].push_back (run.GetAdjustedCPUTime() / 1000.0);
        ConsoleReporter::ReportRuns (runs);
    }

    // 0 when no run of that name was reported (e.g. filtered out).
    double cpuSecondsOf (const std::string& name) const
    {
        const auto it = cpuSeconds.find (name);
        if (it == cpuSeconds.end())
            return 0.0;
        auto times = it->second;
        const auto middle = times.begin() + static_cast<std::ptrdiff_t> (times.size() / 2);
        std::nth_element (times.begin(), middle, times.end());
        if (times.size() % 2 == 1)
            return *middle;
        return 0.5 * (*middle + *std::max_element (times.begin(), middle));
    }

private:
    std::map<std::string, std::vector<double>> cpuSeconds;
};
