#pragma once

#include <filesystem>

namespace bench {

// Serves the benchmark's file sets on 127.0.0.1 with a free port, written to
// `port_file` once listening, until the process is told to stop. Each file is
// also served under "/delayed" after a wait of 30 ms, as a distant host would.
// With a certificate and its key the server speaks TLS only.
int serve(const std::filesystem::path& port_file, const std::filesystem::path& certificate = {},
          const std::filesystem::path& key = {});

}  // namespace bench
