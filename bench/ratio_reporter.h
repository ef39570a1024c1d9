#pragma once
// The console reporter of the benchmarks that end with ratios against a peer: it keeps the
// real time of every run by name, and after the table calls the printer with them.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using BenchTimes = std::map<std::string, double>;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::function<void(BenchTimes&)> printRatios)
        : m_printRatios(std::move(printRatios)) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        m_printRatios(m_times);
    }

private:
    std::function<void(BenchTimes&)> m_printRatios;
    BenchTimes m_times;
};
