/*
 * Drives add_local_files, set_enabled and discard_content on a fixture instance and judges them by
 * the files left on disk, the store and list_content. A mod that is off carries the suffix
 * .disabled, so a toggle is a rename that must not replace a different file. Some tests refuse the
 * no-replace rename, which makes a toggle link the new name and then unlink the old one, and they
 * kill it at a step or start another change between the two. That last test shares one global
 * object between the step hook and both threads.
 */
#include "core/content/local_content.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <latch>
#include <optional>
#include <set>
#include <thread>

#include "core/content/content_list.h"
#include "core/fs/change_steps.h"
#include "tests/support/killed_at_step.h"
#include "tests/support/lock_waiter.h"
#include "tests/support/refused_no_replace.h"
#include "tests/unit/content/content_fixture.h"

using namespace launcher_core;
using vantorel_test::ContentFixture;
using vantorel_test::entry_names;
using vantorel_test::known;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
using vantorel_test::write_zip;
namespace fs = std::filesystem;

TEST(AddLocalFiles, ClassifiesByNameAndArchiveEntries) {
  ContentFixture f;
  TempDir src;
  write_text(src / "Sodium.JAR", "mod");
  write_text(src / "old.jar.disabled", "old");
  write_text(src / "notes.txt", "text");
  write_text(src / "pack.zip.disabled", "x");
  write_text(src / "broken.zip", "not a zip");
  write_zip(src / "shader.zip", {{"shaders/a.fsh", "x"}, {"pack.mcmeta", "{}"}});
  write_zip(src / "pack.zip", {{"pack.mcmeta", "{}"}});
  write_zip(src / "nested.zip", {{"inner/pack.mcmeta", "{}"}});

  // The last path ends in a separator and so has an empty file name, which is why an empty string
  // is among the rejected names. Those come back in the order given here.
  const std::vector<fs::path> paths{src / "Sodium.JAR",        src / "notes.txt",  src / "old.jar.disabled",
                                    src / "pack.zip.disabled", src / "broken.zip", src / "shader.zip",
                                    src / "pack.zip",          src / "nested.zip", src.path() / ""};
  auto rejected = add_local_files(f.launcher(), "inst", paths);
  ASSERT_TRUE(rejected) << rejected.error().debug();
  EXPECT_EQ(*rejected,
            (std::vector<std::string>{"notes.txt", "pack.zip.disabled", "broken.zip", "nested.zip", ""}));
  EXPECT_EQ(read_text(f.file("mods/Sodium.JAR")), "mod");
  EXPECT_TRUE(fs::exists(f.file("mods/old.jar.disabled")));
  EXPECT_TRUE(fs::exists(f.file("shaderpacks/shader.zip")));
  EXPECT_TRUE(fs::exists(f.file("resourcepacks/pack.zip")));

  auto items = list_content(f.launcher(), "inst");
  ASSERT_TRUE(items);
  // The listing gives a disabled file without its suffix, so the search is for old.jar and the
  // state is in enabled.
  const auto old =
      std::find_if(items->begin(), items->end(), [](const auto& i) { return i.file == "old.jar"; });
  ASSERT_NE(old, items->end());
  EXPECT_FALSE(old->enabled);
}

TEST(AddLocalFiles, AFileAlreadyInPlaceIsLeftAlone) {
  ContentFixture f;
  f.put("mods/a.jar", "same");
  // Source and destination are the same file here, so a copy that emptied or replaced its target
  // first would lose the content.
  auto rejected = add_local_files(f.launcher(), "inst", {f.file("mods/a.jar")});
  ASSERT_TRUE(rejected) << rejected.error().debug();
  EXPECT_TRUE(rejected->empty());
  EXPECT_EQ(read_text(f.file("mods/a.jar")), "same");
}

TEST(AddLocalFiles, AMissingSourceEndsWithIo) {
  ContentFixture f;
  TempDir src;
  auto result = add_local_files(f.launcher(), "inst", {src / "gone.jar"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
}

TEST(SetEnabled, RenamesBetweenTheTwoForms) {
  ContentFixture f;
  f.put("mods/a.jar", "a");
  ASSERT_TRUE(set_enabled(f.launcher(), "inst", ContentKind::Mod, "a.jar", false));
  EXPECT_TRUE(fs::exists(f.file("mods/a.jar.disabled")));
  EXPECT_FALSE(fs::exists(f.file("mods/a.jar")));
  // Already off: nothing to rename.
  auto again = set_enabled(f.launcher(), "inst", ContentKind::Mod, "a.jar", false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(fs::exists(f.file("mods/a.jar.disabled")));
  ASSERT_TRUE(set_enabled(f.launcher(), "inst", ContentKind::Mod, "a.jar", true));
  EXPECT_TRUE(fs::exists(f.file("mods/a.jar")));
  // A name that leads out of the folder ends with Data, which sets it apart from the Io of a file
  // that is absent.
  auto unsafe = set_enabled(f.launcher(), "inst", ContentKind::Mod, "../a.jar", true);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().kind(), ErrorKind::Data);
}

TEST(SetEnabled, NeverReplacesTheOtherCopy) {
  ContentFixture f;
  f.put("mods/a.jar", "new");
  f.put("mods/a.jar.disabled", "old");
  auto result = set_enabled(f.launcher(), "inst", ContentKind::Mod, "a.jar", false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(f.file("mods/a.jar")), "new");
  EXPECT_EQ(read_text(f.file("mods/a.jar.disabled")), "old");
}

// Where the file system refuses the no-replace rename, a toggle killed at
// any step leaves the mod whole and never an empty file under either name,
// and the next toggle, either way, leaves the mod under the one it asks for.
TEST(SetEnabled, AToggleKilledWithoutTheNoReplaceRenameIsSettledByTheNext) {
  for (const bool next_on : {true, false}) {
    // Each round kills the toggle one step later on a fresh instance. The loop ends at the break
    // below, when the toggle ran to its end without being stopped.
    for (int step = 0;; ++step) {
      ContentFixture f;
      f.put("mods/X.jar", "the whole mod");
      // EINVAL is what renameat2 returns where the file system does not support a flag. The object
      // lives until the end of the round, so the toggle after the kill has to do without that
      // rename too.
      const vantorel_test::NoReplaceRefused refused(EINVAL);
      const auto stopped = vantorel_test::run_killed_at_step(
          step, [&] { (void)set_enabled(f.launcher(), "inst", ContentKind::Mod, "X.jar", false); });
      for (const char* name : {"mods/X.jar", "mods/X.jar.disabled"}) {
        if (fs::exists(f.file(name))) {
          EXPECT_EQ(read_text(f.file(name)), "the whole mod") << name;
        }
      }
      if (!stopped) break;
      SCOPED_TRACE(*stopped);
      const bool both = fs::exists(f.file("mods/X.jar")) && fs::exists(f.file("mods/X.jar.disabled"));
      const auto toggled = set_enabled(f.launcher(), "inst", ContentKind::Mod, "X.jar", next_on);
      // Both names at this point are what a toggle killed between link and unlink leaves behind,
      // so the next one must settle them. Two different files under these names make it fail
      // instead, as in NeverReplacesTheOtherCopy.
      if (both) {
        ASSERT_TRUE(toggled) << toggled.error().debug();
      }
      // A toggle may fail when the kill left only the form that next_on asks for, since there is
      // nothing to rename. The end state is therefore checked only after a success.
      if (toggled) {
        const auto items = list_content(f.launcher(), "inst");
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ((*items)[0].enabled, next_on);
        EXPECT_EQ(read_text(f.file(next_on ? "mods/X.jar" : "mods/X.jar.disabled")), "the whole mod");
      }
      // Steps 0 to 7 may stop the toggle; a stop at step 8 fails the test, so the loop cannot run
      // on for ever.
      ASSERT_LT(step, 8);
    }
  }
}

TEST(SetEnabled, TwoTogglesOfOneFileAtOnceNeverFindTheNameTaken) {
  ContentFixture f;
  for (int round = 0; round < 200; ++round) {
    f.put("mods/a.jar", "a");
    std::latch start(2);
    std::array<Status, 2> answers;
    std::array<std::thread, 2> threads;
    for (std::size_t i = 0; i < threads.size(); ++i) {
      threads[i] = std::thread([&, i] {
        // Neither thread goes on before both have arrived, which brings the two toggles as close
        // together as possible.
        start.arrive_and_wait();
        answers[i] = set_enabled(f.launcher(), "inst", ContentKind::Mod, "a.jar", false);
      });
    }
    for (auto& t : threads) t.join();
    // One moves the file; the other finds it already moved, as a toggle of a
    // file already off does.
    ASSERT_NE(static_cast<bool>(answers[0]), static_cast<bool>(answers[1])) << "round " << round;
    const Status& refused = answers[0] ? answers[1] : answers[0];
    // ENOENT says that the plain name was already gone. EEXIST would mean that the loser still saw
    // the file there and then found the new name taken.
    ASSERT_EQ(refused.error(), LauncherError::io_errno(ENOENT)) << "round " << round;
    ASSERT_EQ(read_text(f.file("mods/a.jar.disabled")), "a");
    // Left in place, this file would make both toggles of the next round fail on a taken name.
    fs::remove(f.file("mods/a.jar.disabled"));
  }
}

namespace {

// A second change of the file, started while the first toggle stands between
// the link that gives the file its new name and the unlink of the old one.
struct BetweenTheSteps {
  std::thread::id first;
  std::function<Status()> second;
  // Empty until the hook has fired, which is how the test knows that the toggle reached its link
  // step.
  std::optional<std::thread> runner;
  // Zero until the thread has stored its kernel id, the one that waits_for_a_lock takes.
  std::atomic<pid_t> runner_id{0};
  std::atomic<bool> done{false};
  Status answer;
};
// Global because the hook is handed nothing but the name of the step.
BetweenTheSteps between;

void start_second_change(std::string_view step) {
  // The second change can reach a linked step on its own thread. Without the thread check the hook
  // would then replace the runner while it is still joinable, which ends the process.
  if (step != "linked" || std::this_thread::get_id() != between.first) return;
  between.runner.emplace([] {
    between.runner_id = vantorel_test::kernel_thread_id();
    between.answer = between.second();
    between.done = true;
  });
  // The first toggle goes on once the second change has ended or waits for it.
  while (!between.done && (between.runner_id == 0 || !vantorel_test::waits_for_a_lock(between.runner_id))) {
    std::this_thread::yield();
  }
}

}  // namespace

// Where the file system refuses the no-replace rename, a second change of a
// file that lands between the two steps of a toggle of it leaves the file as
// that later change asks, never lost and never under both names.
TEST(SetEnabled, AChangeBetweenTheStepsOfAToggleWithoutTheNoReplaceRenameEndsAsItAsks) {
  // The hook must be able to see that a thread is blocked on a lock; without that view its wait
  // might not end.
  if (!vantorel_test::thread_waits_visible()) GTEST_SKIP() << "the kernel shows no thread's system call";
  struct Case {
    const char* name;
    const char* before;
    bool first_on;
    std::function<Status(const Launcher&)> second;
    std::set<std::string> after;
  };
  const auto toggle = [](bool on) {
    return [on](const Launcher& l) { return set_enabled(l, "inst", ContentKind::Mod, "X.jar", on); };
  };
  const auto remove = [](const Launcher& l) { return discard_content(l, "inst", ContentKind::Mod, "X.jar"); };
  const Case cases[] = {
      {"switched off, then on", "X.jar", false, toggle(true), {"X.jar"}},
      {"switched on, then off", "X.jar.disabled", true, toggle(false), {"X.jar.disabled"}},
      {"switched off, then removed", "X.jar", false, remove, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentFixture f;
    f.put(std::string("mods/") + c.before, "the whole mod");
    const vantorel_test::NoReplaceRefused refused(EINVAL);
    // All that the hook reads is set before it is installed, since it runs inside the set_enabled
    // call below.
    between.first = std::this_thread::get_id();
    between.second = [&] { return c.second(f.launcher()); };
    between.runner_id = 0;
    between.done = false;
    watch_change_steps(&start_second_change);
    const Status first = set_enabled(f.launcher(), "inst", ContentKind::Mod, "X.jar", c.first_on);
    // Taken out before the assertions, which may leave the test early, so that no later change
    // calls it.
    watch_change_steps(nullptr);
    ASSERT_TRUE(between.runner) << "the toggle never linked";
    // The first toggle can return while the second change is still waiting, and answer is not
    // atomic, so it may be read only after the join.
    between.runner->join();
    between.runner.reset();
    EXPECT_TRUE(first) << first.error().debug();
    EXPECT_TRUE(between.answer) << between.answer.error().debug();
    EXPECT_EQ(entry_names(f.file("mods")), c.after);
    for (const std::string& name : c.after) EXPECT_EQ(read_text(f.file("mods/" + name)), "the whole mod");
  }
}

TEST(DiscardContent, DeletesTheDisabledFormAndItsEntry) {
  ContentFixture f;
  f.put("mods/x.jar.disabled", "x");
  // y.jar has an entry but no file: the discard of it below fails, and its entry must then stay.
  f.write_store({{"mods/x.jar", known("s", 1)}, {"mods/y.jar", known("s", 1)}});
  ASSERT_TRUE(discard_content(f.launcher(), "inst", ContentKind::Mod, "x.jar"));
  EXPECT_FALSE(fs::exists(f.file("mods/x.jar.disabled")));
  EXPECT_EQ(f.store().count("mods/x.jar"), 0u);
  EXPECT_EQ(f.store().count("mods/y.jar"), 1u);

  auto missing = discard_content(f.launcher(), "inst", ContentKind::Mod, "y.jar");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(f.store().count("mods/y.jar"), 1u);
}

TEST(LocalContent, GuardRefusesRunningAndManagedInstances) {
  for (const bool running : {true, false}) {
    ContentFixture f;
    f.put("mods/a.jar", "a");
    if (running) {
      f.make_running();
    } else {
      f.make_managed();
    }
    const ErrorKind expected = running ? ErrorKind::Running : ErrorKind::Managed;
    // Even an empty list is refused, so the guard does not depend on there being a file to add.
    EXPECT_EQ(add_local_files(f.launcher(), "inst", {}).error().kind(), expected);
    EXPECT_EQ(set_enabled(f.launcher(), "inst", ContentKind::Mod, "a.jar", false).error().kind(), expected);
    EXPECT_EQ(discard_content(f.launcher(), "inst", ContentKind::Mod, "a.jar").error().kind(), expected);
    EXPECT_TRUE(fs::exists(f.file("mods/a.jar")));
  }
}
