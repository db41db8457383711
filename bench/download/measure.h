#pragma once
// Runs a command as a child process and measures it from outside, so every
// client is timed and weighed the same way.

#include <string>
#include <vector>

namespace bench {

struct Measured {
  double seconds = 0;
  long peak_kib = 0;       // the command's largest resident set (of its children too)
  double cpu_seconds = 0;  // user and system time of the command
  int exit_code = -1;
};

// Runs argv (searched on PATH) with its standard output discarded.
Measured run_measured(const std::vector<std::string>& argv);

// This process's largest resident set until now.
long peak_kib_so_far();

double median(std::vector<double> values);

// Prints whether every target was met and gives the benchmark's exit code:
// 0 when met, 3 when not.
int print_verdict(bool met);

}  // namespace bench
