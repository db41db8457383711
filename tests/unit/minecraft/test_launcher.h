#pragma once
// A launcher whose every service is the given fixture server, with retry
// waits shortened so that failing services answer quickly.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/launcher.h"
#include "tests/support/fixture_server.h"

namespace vantorel_test {

inline launcher_core::Launcher launcher_at(const std::filesystem::path& data, const FixtureServer& server) {
  launcher_core::LauncherOptions options;
  options.endpoints = launcher_core::Endpoints::all_at(server.base());
  options.policy.attempts = 2;
  options.policy.first_retry_wait = std::chrono::milliseconds(1);
  auto launcher = launcher_core::Launcher::open(data, options);
  EXPECT_TRUE(launcher) << launcher.error().message();
  return *launcher;
}

}  // namespace vantorel_test
