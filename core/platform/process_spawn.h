#pragma once
// Starting a program from an argument vector (never through a shell) in a
// process group of its own, with its standard streams and environment chosen
// by the caller, and asking later how it ended.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace launcher_core {

// Where one standard stream of the child goes.
struct StreamTarget {
  enum class Kind : std::uint8_t { Inherit, Null, Fd };
  Kind kind = Kind::Inherit;
  int fd = -1;  // for Fd: duplicated into the child, still the caller's to close
  static StreamTarget inherit() { return {}; }
  static StreamTarget null() { return {Kind::Null, -1}; }
  static StreamTarget to(int fd) { return {Kind::Fd, fd}; }
};

struct SpawnRequest {
  std::filesystem::path program;
  std::vector<std::string> args;      // after the program's own name
  std::filesystem::path working_dir;  // empty: this process's
  // "NAME=value" entries; none: this process's environment as it is.
  std::optional<std::vector<std::string>> environment;
  StreamTarget in = StreamTarget::null();
  StreamTarget out = StreamTarget::inherit();
  StreamTarget err = StreamTarget::inherit();
};

struct ChildExit {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // the exit code, or the signal number
  bool core_dumped = false;
  bool success() const { return exited && code == 0; }
};

// The child's group id is its process id; signal handling and the signal
// mask are the defaults, whatever this process has set for itself. A
// program that cannot be started is Io.
Result<pid_t> spawn_process(const SpawnRequest& request);

// The ending of a wait status.
ChildExit exit_of(int wait_status);

// "NAME=value" entries of this process's environment.
std::vector<std::string> current_environment();

// The path of the running program, when the system tells it.
std::optional<std::filesystem::path> own_executable();

// A started child that nobody waits on in the foreground. Whoever holds it may
// ask without blocking whether it has ended; when the handle goes without
// having seen the end, a background waiter collects the child so that no
// finished process lingers.
class SpawnedChild {
 public:
  explicit SpawnedChild(pid_t pid) : pid_(pid) {}
  SpawnedChild(SpawnedChild&& other) noexcept;
  SpawnedChild& operator=(SpawnedChild&&) = delete;
  SpawnedChild(const SpawnedChild&) = delete;
  ~SpawnedChild();

  pid_t pid() const { return pid_; }
  // None while it runs; the failure of the system's wait as Io.
  Result<std::optional<ChildExit>> try_wait();

 private:
  pid_t pid_;
  std::optional<ChildExit> exit_;
};

}  // namespace launcher_core
