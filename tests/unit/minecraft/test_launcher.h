#pragma once
// A launcher whose services are the given fixture server, with retry waits
// shortened so that failing services answer quickly.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "core/launcher.h"
#include "tests/support/fixture_server.h"

namespace vantorel_test {

inline launcher_core::Launcher launcher_with(
    const std::filesystem::path& data, launcher_core::Endpoints endpoints,
    std::uint64_t document_limit = launcher_core::NetPolicy{}.document_limit) {
  launcher_core::LauncherOptions options;
  options.endpoints = std::move(endpoints);
  options.policy.attempts = 2;
  options.policy.first_retry_wait = std::chrono::milliseconds(1);
  options.policy.document_limit = document_limit;
  auto launcher = launcher_core::Launcher::open(data, options);
  EXPECT_TRUE(launcher) << launcher.error().message();
  return *launcher;
}

inline launcher_core::Launcher launcher_at(const std::filesystem::path& data, const FixtureServer& server) {
  return launcher_with(data, launcher_core::Endpoints::all_at(server.base()));
}

// Each host under its own prefix of the server ("/maven.fabricmc.net/..."),
// so that a request sent to the wrong host misses.
inline launcher_core::Launcher launcher_per_host(const std::filesystem::path& data,
                                                 const FixtureServer& server) {
  return launcher_with(data, launcher_core::Endpoints::per_host(server.base()));
}

}  // namespace vantorel_test
