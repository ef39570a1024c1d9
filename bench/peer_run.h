#pragma once
// What the benchmarks against a peer share: a console reporter that keeps every run's real
// time by benchmark name for the closing summary, and a main that first checks that ours and
// the peer's results agree.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchpeer {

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

private:
    std::map<std::string, double> m_times;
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
