/*
 * Checks the reserved names of instance folders that are still arriving or already leaving, and
 * the start-up pass that removes what was left under them. One function makes such a name, another
 * recognises it, and the removal deletes real folders that bear it, while listing and loading act
 * as if they were not there. The form must therefore be matched exactly, and no display name may
 * lead to it, or a user's instance would be deleted.
 */
#include "core/instances/transient_folders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/instances/instance_names.h"
#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::entry_names;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

// The 32 lower-case hexadecimal digits that a transient name ends with; the tests shorten or
// extend them to miss the form.
const std::string kDigits = "0123456789abcdef0123456789abcdef";

}  // namespace

TEST(TransientFolders, OnlyTheExactFormIsTransient) {
  EXPECT_TRUE(is_transient_folder_name(".vantorel!new-" + kDigits));
  EXPECT_TRUE(is_transient_folder_name(".vantorel!gone-" + kDigits));
  // Each name misses the form in one way: a digit too few, a digit too many, upper-case digits, an
  // unknown word, an underscore for the exclamation mark, no leading dot, and a number added at
  // the end.
  for (const std::string& name : std::vector<std::string>{
           ".vantorel!new-" + kDigits.substr(1), ".vantorel!gone-" + kDigits + "0",
           ".vantorel!gone-0123456789ABCDEF0123456789ABCDEF", ".vantorel!old-" + kDigits,
           ".vantorel_new-" + kDigits, "vantorel!new-" + kDigits, ".vantorel!new-" + kDigits + " (1)"}) {
    EXPECT_FALSE(is_transient_folder_name(name)) << name;
  }
}

TEST(TransientFolders, FreshNamesAreTransientAndDiffer) {
  TempDir dir;
  auto arriving = transient_folder_path(dir.path(), Transit::Arriving);
  auto leaving = transient_folder_path(dir.path(), Transit::Leaving);
  auto another = transient_folder_path(dir.path(), Transit::Leaving);
  ASSERT_TRUE(arriving && leaving && another);
  EXPECT_EQ(arriving->parent_path(), dir / "instances");
  EXPECT_TRUE(is_transient_folder_name(arriving->filename().string()));
  EXPECT_TRUE(leaving->filename().string().starts_with(".vantorel!gone-"));
  // Both were asked for as Leaving, so only their digits can differ.
  EXPECT_NE(*leaving, *another);
  EXPECT_FALSE(fs::exists(dir / "instances"));  // nothing is created
}

TEST(TransientFolders, NoDisplayNameGivesAnInstanceATransientFolderName) {
  TempDir dir;
  // Making a folder name turns the exclamation mark into an underscore, so the result starts with
  // .vantorel_new- or .vantorel_gone- and no longer has the form.
  for (const std::string& name :
       std::vector<std::string>{".vantorel!new-" + kDigits, ".vantorel!gone-" + kDigits}) {
    const auto folder = instance_folder_name(dir.path(), name);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(is_transient_folder_name(*folder)) << *folder;
  }
}

TEST(TransientFolders, StartUpRemovesOnlyLeftoversUnderTransientNames) {
  TempDir dir;
  const fs::path instances = dir / "instances";
  // An interrupted deletion keeps the whole instance under its leaving name.
  vantorel_test::save_sample_instance(dir.path(), ".vantorel!gone-" + kDigits, "Survival");
  write_text(instances / (".vantorel!gone-" + kDigits) / "minecraft/saves/w/level.dat", "x");
  // An interrupted creation, before its record was saved.
  fs::create_directories(instances / (".vantorel!new-" + kDigits) / "minecraft");
  // What the launcher did not name so stays, whatever it holds.
  vantorel_test::save_sample_instance(dir.path(), "World", "World");
  fs::create_directories(instances / "Leftover/minecraft");
  // Two digits short of the form, so it has to stay.
  fs::create_directories(instances / (".vantorel!gone-" + kDigits.substr(2)));
  write_text(instances / (".vantorel!new-fedcba9876543210fedcba9876543210"), "a file, not a folder");
  write_text(dir / "elsewhere/keep", "kept");
  // The link's name has the full form, but it points outside instances. Following it during
  // removal would delete elsewhere/keep.
  fs::create_directory_symlink(dir / "elsewhere", instances / (".vantorel!gone-" + std::string(32, 'e')));

  // The leaving folder still holds a complete record, yet before any clean-up it is neither listed
  // nor loadable.
  EXPECT_TRUE(list_instances(dir.path()).size() == 1 && list_instances(dir.path())[0].id == "World");
  EXPECT_EQ(load_instance(dir.path(), ".vantorel!gone-" + kDigits).error(),
            LauncherError(ErrorKind::NotFound, ".vantorel!gone-" + kDigits));

  remove_transient_folders(dir.path());
  // Comparing the whole set shows both sides at once: the two real folders with the full form are
  // gone, contents included, and all other entries remain.
  EXPECT_EQ(entry_names(instances),
            (std::set<std::string>{"World", "Leftover", ".vantorel!gone-" + kDigits.substr(2),
                                   ".vantorel!new-fedcba9876543210fedcba9876543210",
                                   ".vantorel!gone-" + std::string(32, 'e')}));
  EXPECT_EQ(vantorel_test::read_text(dir / "elsewhere/keep"), "kept");
  EXPECT_TRUE(load_instance(dir.path(), "World"));
}
