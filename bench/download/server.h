#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace httplib {
class Server;
}

namespace bench {

// The wait before every answer under "/delayed", as of a distant host.
inline constexpr std::chrono::milliseconds kAnswerDelay{30};

// Adds a benchmark's own routes to the server before it listens.
using MoreRoutes = std::function<void(httplib::Server&)>;

// Serves the benchmark's file sets on 127.0.0.1 with a free port, written to
// `port_file` once listening, until the process is told to stop. Each file is
// also served under "/delayed" after a wait of 30 ms, as a distant host would.
// With a certificate and its key the server speaks TLS only.
int serve(const std::filesystem::path& port_file, const std::filesystem::path& certificate = {},
          const std::filesystem::path& key = {}, const MoreRoutes& more_routes = {});

}  // namespace bench
