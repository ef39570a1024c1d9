#pragma once
// What the benchmarks against a peer share: console reporters that keep every run's real time
// by benchmark name for a closing summary, and a main that first checks that ours and the
// peer's results agree.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchpeer {

using BenchTimes = std::map<std::string, double>;

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }

protected:
    // 0 for a benchmark that did not run.
    double time(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0 : found->second;
    }
    const BenchTimes& times() const { return m_times; }

private:
    BenchTimes m_times;
};

// After the table, hands the times to a printer of ratios (a missing benchmark reads as 0).
class RatioReporter : public TimesReporter {
public:
    explicit RatioReporter(std::function<void(BenchTimes&)> printRatios)
        : m_printRatios(std::move(printRatios)) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        BenchTimes copy = times();
        m_printRatios(copy);
    }

private:
    std::function<void(BenchTimes&)> m_printRatios;
};

// Runs the benchmarks with `reporter` once `agree` has found the results equal; 1 otherwise.
inline int runAfterCheck(int argc, char** argv, bool (*agree)(),
                         benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!agree()) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchpeer
