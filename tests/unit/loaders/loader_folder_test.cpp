/*
 * Checks how a loader's kind, version and game version make up its folder name, and which loaders
 * have no folder.
 */
#include "core/loaders/loader_folder.h"

#include <gtest/gtest.h>

using namespace launcher_core;

TEST(LoaderFolder, NamedAfterKindVersionAndGameVersion) {
  const std::filesystem::path data = "/d";
  auto fabric = loader_version_dir(data, Loader{LoaderKind::Fabric, "0.16.9"}, "1.21.4");
  ASSERT_TRUE(fabric && *fabric);
  EXPECT_EQ(**fabric, "/d/versions/fabric-0.16.9-1.21.4");
  for (auto kind : {LoaderKind::Vanilla, LoaderKind::Forge, LoaderKind::Quilt}) {
    auto none = loader_version_dir(data, Loader{kind, std::nullopt}, "1.21.4");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
  }
  // A slash in the version is an error, unlike the empty answer above.
  EXPECT_FALSE(loader_version_dir(data, Loader{LoaderKind::Forge, "1/2"}, "1.20.1"));
}
