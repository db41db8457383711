#pragma once

#include <filesystem>

namespace bench {

// Serves the benchmark's file sets on 127.0.0.1 with a free port, written to
// `port_file` once listening, until the process is told to stop.
int serve(const std::filesystem::path& port_file);

}  // namespace bench
