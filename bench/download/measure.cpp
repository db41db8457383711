/*
 * Runs a command under an external timer, which leaves peak memory and processor time in a
 * temporary file, while wall time and exit status are taken here. The other helpers give this
 * process's own peak, a median and the closing verdict.
 */
#include "bench/download/measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace bench {

Measured run_measured(const std::vector<std::string>& argv) {
  // The peak is taken by GNU time: a child started straight from this process
  // would report this process's own size as its peak.
  char peak_file[] = "/tmp/vantorel-bench-peak-XXXXXX";
  // mkstemp writes the final name into peak_file, so the argument list has to be built after this
  // call.
  const int peak_fd = ::mkstemp(peak_file);
  if (peak_fd < 0) throw std::runtime_error("cannot make a temporary file");
  ::close(peak_fd);
  // The format's order, kibibytes, user seconds, system seconds, is the order in which the figures
  // are read back below.
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M %U %S", "-o", peak_file};
  timed.insert(timed.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  // args points into the strings of timed, which must stay unchanged until the spawn.
  for (const auto& a : timed) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  Measured out;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + argv[0]);
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An end by signal is told as a shell does: signal 9 gives 137.
  out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  double user = 0;
  double system = 0;
  std::ifstream(peak_file) >> out.peak_kib >> user >> system;
  out.cpu_seconds = user + system;
  ::unlink(peak_file);
  return out;
}

long peak_kib_so_far() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // An even count gives the upper middle: 1, 2, 3, 4 gives 3. The list must not be empty.
  return values[values.size() / 2];
}

int print_verdict(bool met) {
  std::printf("%s\n", met ? "all targets met" : "some targets NOT met");
  return met ? 0 : 3;
}

}  // namespace bench
