#pragma once
// A brief run (ORVANE_BENCH_BRIEF set, as scripts/run-benchmarks.sh --brief does in CI) shows that
// a benchmark still runs and prints its goal lines; it measures nothing. The work a benchmark
// repeats a fixed number of times, or does in bulk for seconds, shrinks then to what shows that.
#include <QtGlobal>

template<class T> T briefOr(T full, T brief)
{
    static const bool isBrief = qEnvironmentVariableIsSet("ORVANE_BENCH_BRIEF");
    return isBrief ? brief : full;
}
