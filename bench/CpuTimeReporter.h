#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// Prints the runs as the console reporter does and keeps each run's CPU time per iteration, in
// seconds, so that a program can print its comparison table after the runs.
class CpuTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                cpuSeconds[run.benchmark_name()] = run.GetAdjustedCPUTime() / 1000.0;
        ConsoleReporter::ReportRuns (runs);
    }

    // 0 when no run of that name was reported (e.g. filtered out).
    double cpuSecondsOf (const std::string& name) const
    {
        const auto it = cpuSeconds.find (name);
        return it == cpuSeconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> cpuSeconds;
};
