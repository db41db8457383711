#pragma once
// Runs a program as a child of the test with a chosen environment, its
// standard error kept in a file, and ends it when the test is done.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantorel_test {

// The test's own environment with some variables set or removed.
class Environment {
 public:
  Environment();
  Environment& set(const std::string& name, const std::string& value);
  Environment& unset(const std::string& name);
  std::vector<std::string> entries() const;

 private:
  std::map<std::string, std::string> values_;
};

class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Environment& env, const std::filesystem::path& stderr_file);
  ~ChildProcess();  // ends the child (SIGTERM, then SIGKILL) if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status once the child ended within the limit; none while it runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
  bool running();
  void terminate();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid);
// The value of one variable in a running process's environment; none when absent.
std::optional<std::string> environment_of(pid_t pid, const std::string& name);
// The short command name of a process.
std::string command_name(pid_t pid);

// Polls until the condition holds or the limit passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return condition();
}

}  // namespace vantorel_test
