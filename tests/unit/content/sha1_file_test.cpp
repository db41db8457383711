/*
 * Compares file hashes with the well-known SHA-1 digests of no bytes and of abc, and expects a
 * missing file to give the system's ENOENT error.
 */
#include "core/content/sha1_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using namespace launcher_core;

TEST(Sha1File, EmptyAndMissingFiles) {
  vantorel_test::TempDir dir;
  vantorel_test::write_text(dir / "empty", "");
  vantorel_test::write_text(dir / "abc", "abc");
  // An empty file is valid input with a digest of its own, not an error.
  EXPECT_EQ(*sha1_file(dir / "empty"), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(*sha1_file(dir / "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  auto missing = sha1_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), LauncherError::io_errno(ENOENT));
}
