/*
 * Reads this process's memory peaks from the kernel's status file, and resets the resident one so
 * that a later reading leaves out what came before.
 */
#include "tests/support/memory_peak.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace vantorel_test {

namespace {

std::uint64_t status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The key carries its colon; stoull skips the blanks after it and stops at the unit behind the
    // number.
    if (line.starts_with(key)) return std::stoull(line.substr(key.size()));
  }
  throw std::runtime_error("no " + key + " in /proc/self/status");
}

}  // namespace

std::uint64_t vm_peak_kib() {
  return status_kib("VmPeak:");
}

void reset_resident_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::uint64_t resident_peak_kib() {
  return status_kib("VmHWM:");
}

}  // namespace vantorel_test
