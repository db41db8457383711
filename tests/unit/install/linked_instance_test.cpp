/*
 * Table-driven checks of whether an install may go on offline after a failed connection, judged by
 * installed state, visibility and time window; a refusal carries either the error that was passed
 * in or a Cloud error.
 */
#include "core/install/linked_instance.h"

#include <gtest/gtest.h>

#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using vantorel_test::kind_and_text;

namespace {

Instance joined(bool installed, std::string visibility, std::optional<std::uint64_t> starts,
                std::optional<std::uint64_t> ends) {
  Instance instance;
  instance.id = "joined";
  instance.installed = installed;
  instance.remote = Remote{"r1", "acc", "creator", std::move(visibility), "available", 0, starts, ends};
  return instance;
}

TEST(OfflineInstall, OnlyAnInstalledPublicInstanceInsideItsWindow) {
  const LauncherError down(ErrorKind::Network, "could not connect");
  // An instance that is not installed, or not public, gets back the error handed in as `down`,
  // kind and text unchanged.
  const std::pair<ErrorKind, std::string> network{ErrorKind::Network, "could not connect"};
  const std::pair<ErrorKind, std::string> not_yet{ErrorKind::Cloud, "notYet"};
  struct Case {
    Instance instance;
    std::optional<std::pair<ErrorKind, std::string>> failure;
  };
  // Read these with the clock at 150. The start is inclusive, so 150 passes and 151 gives notYet;
  // the end is exclusive, so 151 passes while 150 is already refused, with the same notYet text.
  const std::vector<Case> cases = {
      {joined(true, "public", std::nullopt, std::nullopt), std::nullopt},
      {joined(true, "public", 100, 200), std::nullopt},
      {joined(true, "public", 150, std::nullopt), std::nullopt},
      {joined(true, "public", 151, std::nullopt), not_yet},
      {joined(true, "public", std::nullopt, 150), not_yet},
      {joined(true, "public", std::nullopt, 151), std::nullopt},
      {joined(false, "public", std::nullopt, std::nullopt), network},
      {joined(true, "private", std::nullopt, std::nullopt), network},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto result = install::offline_install_allowed(cases[i].instance, 150, down);
    if (cases[i].failure) {
      ASSERT_FALSE(result) << i;
      EXPECT_EQ(kind_and_text(result.error()), *cases[i].failure) << i;
    } else {
      EXPECT_TRUE(result) << i;
    }
  }
}

}  // namespace
