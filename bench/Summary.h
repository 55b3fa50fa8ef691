#pragma once
// Goal lines of a benchmark program. A program that has goals runs its benchmarks through
// runWithSummary(), which shows every run as usual and keeps its figures; the program's summary
// then looks them up by benchmark name and prints one line per goal:
//   SUMMARY <figure> | <value> | baseline <value> | ratio <r> | goal <g>
// bench/run.sh collects these lines from all programs. With --benchmark_repetitions the median
// of the repetitions is used.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBenchFigures : public benchmark::BenchmarkReporter
{
public:
    explicit TBenchFigures(benchmark::BenchmarkReporter *display)
        : display(display)
    {
    }

    // A counter of a benchmark by its name and arguments ("BM_X/16"), "real_time" for the time
    // per iteration in its unit; NaN when the benchmark did not run or failed.
    double get(const std::string &benchmark, const std::string &counter) const
    {
        auto found = medians.find(benchmark);
        if (found == medians.end())
            found = singles.find(benchmark);
        if (found == singles.end())
            return std::numeric_limits<double>::quiet_NaN();
        if (counter == "real_time")
            return found->second.GetAdjustedRealTime();
        const auto value = found->second.counters.find(counter);
        return value == found->second.counters.end() ? std::numeric_limits<double>::quiet_NaN()
                                                     : double(value->second);
    }

    // Whether a benchmark ended with an error (SkipWithError).
    bool failed() const { return anyFailed; }

    bool ReportContext(const Context &context) override { return display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &run : reports) {
            const std::string name = run.run_name.function_name
                + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.error_occurred) {
                anyFailed = true;
                continue;
            }
            if (run.run_type == Run::RT_Iteration)
                singles[name] = run;
            else if (run.aggregate_name == "median")
                medians[name] = run;
        }
        display->ReportRuns(reports);
    }
    void Finalize() override { display->Finalize(); }

private:
    benchmark::BenchmarkReporter *display;
    std::map<std::string, Run> singles;
    std::map<std::string, Run> medians;
    bool anyFailed = false;
};

// The middle one of the values (the upper middle of an even count), of which there is at least one:
// a typical run's figure, where a busy machine adds the odd long one that is not ours.
template<class T> T median(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

inline std::string summaryNumber(double value)
{
    if (std::isnan(value))
        return "-";
    char text[32];
    if (std::fabs(value) >= 1e6)
        std::snprintf(text, sizeof text, "%.2fM", value / 1e6);
    else if (std::fabs(value) >= 1e4)
        std::snprintf(text, sizeof text, "%.0fk", value / 1e3);
    else
        std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// The ratio is value / baseline; the goal text says which way is better.
inline void printSummary(const std::string &figure, double value, double baseline,
    const std::string &unit, const std::string &goal)
{
    std::printf("SUMMARY %s | %s %s | baseline %s | ratio %s | goal %s\n", figure.c_str(),
        summaryNumber(value).c_str(), unit.c_str(), summaryNumber(baseline).c_str(),
        baseline > 0 ? summaryNumber(value / baseline).c_str() : "-", goal.c_str());
}

// Ends with 1 when a benchmark failed, so that a run of every benchmark names it.
inline int runWithSummary(
    int argc, char **argv, const std::function<void(const TBenchFigures &)> &summarize)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::unique_ptr<benchmark::BenchmarkReporter> display(
        benchmark::CreateDefaultDisplayReporter());
    TBenchFigures figures(display.get());
    benchmark::RunSpecifiedBenchmarks(&figures);
    std::fflush(stdout);
    summarize(figures);
    benchmark::Shutdown();
    return figures.failed() ? 1 : 0;
}
