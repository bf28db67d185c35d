// Shared by the benchmarks: a console reporter that also keeps each run's real time, so that
// main() can print the one JSON line of headline figures after the runs. It colours its table
// only on a terminal: a coloured table ends each line with a reset code, which would otherwise
// lead the JSON line and break every tool that parses it from a pipe.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace mb::bench {

class TimingReporter : public benchmark::ConsoleReporter {
 public:
  TimingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      double perUnit = benchmark::GetTimeUnitMultiplier(r.time_unit);  // units per second
      nanos_[r.benchmark_name()] = r.GetAdjustedRealTime() / perUnit * 1e9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Real nanoseconds per iteration of the first run whose name contains `fragment`; 0 if none.
  double NanosPerIteration(const std::string& fragment) const {
    for (const auto& [name, ns] : nanos_) {
      if (name.find(fragment) != std::string::npos) return ns;
    }
    return 0;
  }

 private:
  std::map<std::string, double> nanos_;
};

}  // namespace mb::bench
