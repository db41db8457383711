#pragma once
// A helper program run to its end with its output captured: started from an
// argument vector (never through a shell) in a process group of its own, so
// that a cancel ends it together with every process it started.

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/platform/process_spawn.h"

namespace launcher_core {

struct ChildCommand {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program's own name
  std::filesystem::path working_dir;
};

struct CapturedRun {
  ChildExit exit;
  std::string out;
  std::string err;
};

// Standard input is empty, the environment inherited; waits without a time
// limit. A stopped token kills the process group and answers Cancelled; a
// program that cannot be started is Io.
Result<CapturedRun> run_captured(const ChildCommand& command, std::stop_token stop = {});

}  // namespace launcher_core
