/*
 * Checks a rename that fails with EEXIST when the new name is taken, where a plain rename could
 * replace what is there. The parameterized tests run the same expectations over the normal call,
 * the emulation and the normal call with the system's no-replace rename refused, with and without
 * hard links. The killed tests stop a move at one step after another and examine what is left on
 * disk. NoReplaceRefused acts for as long as its object lives, so its scope decides which moves
 * are affected.
 */
#include "core/fs/rename_no_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/support/killed_at_step.h"
#include "tests/support/refused_no_replace.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

using Rename = Status (*)(const fs::path&, const fs::path&);

// The kernel's no-replace rename, and the way taken where a file system refuses it.
class RenameNoReplace : public ::testing::TestWithParam<Rename> {
 protected:
  // Moves through the way under test, so each test body is written once for all the parameters.
  Status move(const fs::path& from, const fs::path& to) { return GetParam()(from, to); }
  TempDir dir;
};

}  // namespace

TEST_P(RenameNoReplace, MovesAFileOrAFolderToAFreeName) {
  write_text(dir / "a.jar", "mod");
  ASSERT_TRUE(move(dir / "a.jar", dir / "a.jar.disabled"));
  EXPECT_FALSE(fs::exists(dir / "a.jar"));
  EXPECT_EQ(read_text(dir / "a.jar.disabled"), "mod");

  write_text(dir / "built/minecraft/keep", "x");
  ASSERT_TRUE(move(dir / "built", dir / "World"));
  EXPECT_FALSE(fs::exists(dir / "built"));
  EXPECT_EQ(read_text(dir / "World/minecraft/keep"), "x");
}

TEST_P(RenameNoReplace, RefusesATakenNameAndMovesNothing) {
  struct Case {
    const char* what;
    bool folder;  // what is moved
    // Puts something at the target name before the move; untouched then checks that it is still
    // the same. Both are plain function pointers, so the lambdas used here must not capture
    // anything.
    void (*occupy)(const fs::path& to);
    bool (*untouched)(const fs::path& to);
  };
  const auto file = [](const fs::path& to) { write_text(to, "other"); };
  const auto same_file = [](const fs::path& to) { return read_text(to) == "other"; };
  const Case cases[] = {
      {"a file onto a file", false, file, same_file},
      {"a file onto a dangling link", false, [](const fs::path& to) { fs::create_symlink("nowhere", to); },
       [](const fs::path& to) { return fs::is_symlink(to) && fs::read_symlink(to) == "nowhere"; }},
      // A plain rename would silently replace an empty folder.
      {"a folder onto an empty folder", true, [](const fs::path& to) { fs::create_directory(to); },
       [](const fs::path& to) { return fs::is_directory(to) && fs::is_empty(to); }},
      {"a folder onto a file", true, file, same_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so what one leaves at from and to cannot affect the next.
    TempDir here;
    const fs::path from = here / "from";
    const fs::path to = here / "to";
    if (c.folder) {
      write_text(from / "inside", "mine");
    } else {
      write_text(from, "mine");
    }
    c.occupy(to);
    const auto moved = move(from, to);
    ASSERT_FALSE(moved);
    // Each way has to report the same error, so callers need not know which one was taken.
    EXPECT_EQ(moved.error(), LauncherError::io_errno(EEXIST));
    EXPECT_EQ(read_text(c.folder ? from / "inside" : from), "mine");
    EXPECT_TRUE(c.untouched(to));
  }
}

TEST_P(RenameNoReplace, AMissingSourceLeavesTheTargetNameFree) {
  const auto moved = move(dir / "gone.jar", dir / "gone.jar.disabled");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), LauncherError::io_errno(ENOENT));
  // Looks at the entry itself, so that even a dangling link left at the new name would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "gone.jar.disabled")));
}

// Where the file system refuses the kernel's no-replace rename, with and
// without hard links.
Status refused_with_links(const fs::path& from, const fs::path& to) {
  // Lives until the function returns, so the refusal covers this one call and does not leak into
  // other tests.
  const NoReplaceRefused refused(EOPNOTSUPP);
  return rename_no_replace(from, to);
}
Status refused_without_links(const fs::path& from, const fs::path& to) {
  // With hard links refused too, the move cannot go by linking the new name and unlinking the old.
  const NoReplaceRefused refused(EINVAL, /*hard_links=*/false);
  return rename_no_replace(from, to);
}

// GoogleTest expands the suite when it initializes, not at this point, so the parameterized test
// below also runs for each of these ways.
INSTANTIATE_TEST_SUITE_P(EveryWay, RenameNoReplace,
                         ::testing::Values(&rename_no_replace, &rename_no_replace_emulated,
                                           &refused_with_links, &refused_without_links),
                         [](const ::testing::TestParamInfo<Rename>& info) {
                           if (info.param == &rename_no_replace) return "Kernel";
                           if (info.param == &rename_no_replace_emulated) return "Emulated";
                           if (info.param == &refused_with_links) return "RefusedWithLinks";
                           return "RefusedWithoutLinks";
                         });

TEST_P(RenameNoReplace, BothNamesOfOneFileAreSettledOnTheNewName) {
  // What a move cut short between its link and its unlink leaves.
  write_text(dir / "a.jar.disabled", "mod");
  // The target name is taken here, yet the move must succeed, since both names are the same file.
  // A plain POSIX rename does nothing in this situation and leaves both names, so the case needs
  // its own handling.
  fs::create_hard_link(dir / "a.jar.disabled", dir / "a.jar");
  ASSERT_TRUE(move(dir / "a.jar.disabled", dir / "a.jar"));
  EXPECT_FALSE(fs::exists(dir / "a.jar.disabled"));
  EXPECT_EQ(read_text(dir / "a.jar"), "mod");
  // A count of 1 shows that the old name is really gone and not kept as another link.
  EXPECT_EQ(fs::hard_link_count(dir / "a.jar"), 1u);
}

namespace {

struct KillCase {
  const char* what;
  // The errno with which the no-replace rename is refused; each of the values used has to lead to
  // the fallback, not to the caller.
  int refusal;
  bool hard_links;
};

}  // namespace

// A kill at any step leaves the file whole under its old or its new name,
// never an empty file under either; two names left are one file, and the
// next move in either direction leaves one name only.
TEST(RenameNoReplaceKilled, AFileIsWholeUnderOneNameOrTheSameFileUnderBoth) {
  const KillCase cases[] = {{"EINVAL", EINVAL, true},
                            {"ENOSYS", ENOSYS, true},
                            {"EOPNOTSUPP", EOPNOTSUPP, true},
                            {"without hard links", EINVAL, false}};
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool back : {false, true}) {
      // The step rises until a run finishes without being killed, so each point of interruption is
      // tried without the test knowing how many there are.
      for (int step = 0;; ++step) {
        TempDir dir;
        const fs::path plain = dir / "X.jar";
        const fs::path disabled = dir / "X.jar.disabled";
        write_text(plain, "the whole mod");
        // Stays in force for the second move below too, so the recovery uses the same fallback as
        // the move that was cut short.
        const NoReplaceRefused refused(c.refusal, c.hard_links);
        const auto stopped =
            vantorel_test::run_killed_at_step(step, [&] { (void)rename_no_replace(plain, disabled); });
        const bool has_plain = fs::exists(plain);
        const bool has_disabled = fs::exists(disabled);
        ASSERT_TRUE(has_plain || has_disabled);
        if (has_plain) {
          EXPECT_EQ(read_text(plain), "the whole mod");
        }
        if (has_disabled) {
          EXPECT_EQ(read_text(disabled), "the whole mod");
        }
        if (has_plain && has_disabled) {
          // Equal contents would not be enough: two separate copies could drift apart, while two
          // links to one file can be settled by dropping one.
          EXPECT_TRUE(fs::equivalent(plain, disabled));
        }
        // The run went through to its end, so the old name must be gone and there are no further
        // steps to try.
        if (!stopped) {
          EXPECT_FALSE(has_plain);
          break;
        }
        SCOPED_TRACE(*stopped);
        // The next toggle, either way, settles two names into the one it asks for.
        const fs::path& from = back ? disabled : plain;
        const fs::path& to = back ? plain : disabled;
        const auto toggled = rename_no_replace(from, to);
        // With both names present the next move must succeed. With one name left it may fail for
        // want of a source: if only X.jar exists, moving back from X.jar.disabled has nothing to
        // move. The result is then checked only if the move succeeded.
        if (has_plain && has_disabled) {
          ASSERT_TRUE(toggled) << toggled.error().debug();
        }
        if (toggled) {
          EXPECT_FALSE(fs::exists(from));
          EXPECT_EQ(read_text(to), "the whole mod");
          EXPECT_EQ(fs::hard_link_count(to), 1u);
        }
        // Bounds the search: a move still being killed at step 8 fails the test instead of looping
        // on.
        ASSERT_LT(step, 8);
      }
    }
  }
}

TEST(RenameNoReplaceKilled, AFolderIsNeverLeftEmptyUnderTheNewName) {
  // Folders cannot be hard linked on Linux, so they must come through whole with either setting.
  for (bool hard_links : {true, false}) {
    for (int step = 0;; ++step) {
      TempDir dir;
      write_text(dir / "built/minecraft/keep", "x");
      const NoReplaceRefused refused(EINVAL, hard_links);
      const auto stopped = vantorel_test::run_killed_at_step(
          step, [&] { (void)rename_no_replace(dir / "built", dir / "World"); });
      // Whole under one of its names, and nothing under the other.
      const bool moved = fs::exists(dir / "World");
      // Exactly one of the two names exists; unlike a file, a folder may not be left under both,
      // nor under neither.
      EXPECT_NE(moved, fs::exists(dir / "built"));
      // Reads the nested file under whichever name is present, so an empty placeholder at World
      // would be caught.
      EXPECT_EQ(read_text(dir / (moved ? "World" : "built") / "minecraft/keep"), "x");
      if (!stopped) {
        EXPECT_TRUE(moved);
        break;
      }
      ASSERT_LT(step, 8);
    }
  }
}

TEST(RenameNoReplaceEmulated, AFailedMoveLeavesNothingAtTheTarget) {
  TempDir dir;
  write_text(dir / "folder/inside", "mine");
  // A folder cannot move into its own subtree.
  const auto moved = rename_no_replace_emulated(dir / "folder", dir / "folder/inner");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), ErrorKind::Io);
  // Anything the emulation may have put at the new name to claim it has to be gone again, or a
  // later try would find the name taken.
  EXPECT_FALSE(fs::exists(dir / "folder/inner"));
  EXPECT_EQ(read_text(dir / "folder/inside"), "mine");
}
