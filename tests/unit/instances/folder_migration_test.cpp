/*
 * Checks the move of instance folders from old ids, a slug with eight hex digits, to names made
 * from the instance's own name. The folders in the old form are taken from the newest instance to
 * the oldest; each gets a free name, is renamed, and then has its new id saved in instance.json.
 * Running or broken instances and refused renames are passed over and the call still succeeds,
 * whereas a record that cannot be saved ends it with an error. Several tests call it twice,
 * because a later start has to finish what was left and leave the rest alone.
 */
#include "core/instances/folder_migration.h"

#include <gtest/gtest.h>

#include "core/instances/instance_store.h"
#include "tests/support/fake_game_process.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

class FolderMigration : public testing::Test {
 protected:
  // created matters just where the order of the moves is tested; otherwise the instances share the
  // value 1.
  Instance make_instance(const std::string& id, const std::string& name, std::uint64_t created = 1) {
    return vantorel_test::save_sample_instance(data(), id, name, created);
  }
  // Sorted, so the expected lists do not depend on the order of list_instances. The comparison
  // goes by bytes, which puts capitals first: "Free" stands before "blocked-0000000b".
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& in : list_instances(data())) out.push_back(in.id);
    std::sort(out.begin(), out.end());
    return out;
  }
  const fs::path& data() const { return dir_.path(); }

  TempDir dir_;
};

}  // namespace

TEST(OldFolderForm, IsASlugEndingInEightLowerHexDigits) {
  // The slug may be missing, as in "3f2a9c1b", or be empty before its dash, as in "-3f2a9c1b".
  for (const char* id : {"3f2a9c1b", "my-world-3f2a9c1b", "-3f2a9c1b", "a--b-00000000"}) {
    EXPECT_TRUE(has_old_folder_form(id)) << id;
  }
  // Each name breaks one rule. In "my-world-3f2a9c1b0", for example, the last eight characters are
  // f2a9c1b0, but a 3 stands before them where a dash is needed.
  for (const char* id : {"My World", "my-world", "my-world-3F2A9C1B", "my_world-3f2a9c1b", "my-world-3f2a9c1",
                         "my-world-3f2a9c1b0", "3f2a9c1g", "", "über-3f2a9c1b", "3f2a9c1b-"}) {
    EXPECT_FALSE(has_old_folder_form(id)) << id;
  }
}

TEST_F(FolderMigration, NothingToDoIsNoFailure) {
  EXPECT_TRUE(migrate_instance_folders(data()));  // no instances folder at all
  make_instance("Survival", "Survival");
  EXPECT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), std::vector<std::string>{"Survival"});
}

TEST_F(FolderMigration, OldFoldersAreRenamedAfterTheirInstanceWithEverythingInside) {
  // The colon and the question mark each become an underscore and the space stays, which gives
  // "My_ World_".
  make_instance("my-world-3f2a9c1b", "My: World?");
  write_text(dir_ / "instances/my-world-3f2a9c1b/minecraft/screenshots/a.png", "shot");
  write_text(dir_ / "instances/my-world-3f2a9c1b/theme/bg.png", "look");
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), std::vector<std::string>{"My_ World_"});
  EXPECT_FALSE(fs::exists(dir_ / "instances/my-world-3f2a9c1b"));
  EXPECT_EQ(vantorel_test::read_text(dir_ / "instances/My_ World_/minecraft/screenshots/a.png"), "shot");
  EXPECT_EQ(vantorel_test::read_text(dir_ / "instances/My_ World_/theme/bg.png"), "look");
  // The stored id follows the folder.
  EXPECT_NE(
      vantorel_test::read_text(dir_ / "instances/My_ World_/instance.json").find(R"("id": "My_ World_")"),
      std::string::npos);
  ASSERT_TRUE(migrate_instance_folders(data()));  // a second start changes nothing
  EXPECT_EQ(ids(), std::vector<std::string>{"My_ World_"});
}

TEST_F(FolderMigration, TakenNamesGetNumbersAndTheNewerInstanceGoesFirst) {
  make_instance("alpha-00000001", "Survival", 10);
  make_instance("beta-00000002", "Survival", 20);
  make_instance("Creative", "Creative");
  make_instance("gamma-00000003", "Creative");
  // There is no instance of this name, just a kept album, and still the name counts as taken. A
  // removed instance leaves its screenshots under captures in a folder named by its id, so sharing
  // the name would mix the two.
  fs::create_directories(dir_ / "captures/Kept");
  make_instance("delta-00000004", "Kept");
  ASSERT_TRUE(migrate_instance_folders(data()));
  // Both want "Survival". The one created at 20 is moved first and gets the plain name; the one
  // created at 10 finds it taken and gets "(1)".
  EXPECT_EQ(load_instance(data(), "Survival")->created, 20u);
  EXPECT_EQ(load_instance(data(), "Survival (1)")->created, 10u);
  EXPECT_TRUE(load_instance(data(), "Creative (1)"));
  EXPECT_TRUE(load_instance(data(), "Kept (1)"));
  EXPECT_EQ(ids(),
            (std::vector<std::string>{"Creative", "Creative (1)", "Kept (1)", "Survival", "Survival (1)"}));
}

TEST_F(FolderMigration, ANameThatIsItselfAnOldIdMovesOnce) {
  // The wanted name is taken by the instance's own folder, so it moves to "0a1b2c3d (1)". That no
  // longer ends in hex digits, so the second call passes over it.
  make_instance("0a1b2c3d", "0a1b2c3d");
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), std::vector<std::string>{"0a1b2c3d (1)"});
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), std::vector<std::string>{"0a1b2c3d (1)"});
}

TEST_F(FolderMigration, AnInstanceWhoseGameRunsWaitsForALaterStart) {
  Instance in = make_instance("run-0000000a", "Running");
  vantorel_test::FakeGameProcess game;
  in.process = game.pid();
  ASSERT_TRUE(save_instance(data(), in));
  // Passing over a running instance counts as success, so the old id in the next check is the one
  // sign that it is still waiting.
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), std::vector<std::string>{"run-0000000a"});
  game.stop();
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), std::vector<std::string>{"Running"});
}

TEST_F(FolderMigration, ARefusedRenameLeavesThatInstanceAndGoesOn) {
  // A hand-edited name too long for a folder: it looks free, but no folder can take it.
  make_instance("blocked-0000000b", std::string(300, 'B'), 2);
  make_instance("free-0000000c", "Free", 1);
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), (std::vector<std::string>{"Free", "blocked-0000000b"}));
}

TEST_F(FolderMigration, ADanglingLinkTakesTheNameItStandsOn) {
  make_instance("linked-0000000e", "Linked", 1);
  // A check that follows links would find nothing here and call the name free. The entry itself
  // has to count, and it must not be replaced.
  fs::create_symlink(dir_ / "nowhere", dir_ / "instances/Linked");
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), (std::vector<std::string>{"Linked (1)"}));
  EXPECT_TRUE(fs::is_symlink(dir_ / "instances/Linked"));
}

TEST_F(FolderMigration, BrokenInstancesAreLeftAlone) {
  // The folder name has the old form, so it is the unreadable record alone that keeps it from
  // being moved.
  write_text(dir_ / "instances/bad-0000000d/instance.json", "{");
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_TRUE(fs::exists(dir_ / "instances/bad-0000000d/instance.json"));
}

TEST_F(FolderMigration, ASaveThatFailsStopsTheMigrationAndLosesNothing) {
  make_instance("older-0000000a", "Older", 1);
  make_instance("newer-0000000b", "Newer", 2);
  write_text(dir_ / "instances/newer-0000000b/minecraft/saves/world/level.dat", "world");
  // The record's temporary name is taken by a folder, so the record cannot be written.
  fs::create_directories(dir_ / "instances/newer-0000000b/instance.json.tmp");

  const auto status = migrate_instance_folders(data());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind(), ErrorKind::Io);
  // The newer instance comes first: its folder moved with everything in it,
  // and it still reads under its new folder name.
  EXPECT_EQ(vantorel_test::read_text(dir_ / "instances/Newer/minecraft/saves/world/level.dat"), "world");
  // The save failed after the rename, so the file still holds the old id; loading has to go by the
  // folder's name.
  const auto moved = load_instance(data(), "Newer");
  ASSERT_TRUE(moved) << moved.error().message();
  EXPECT_EQ(moved->name, "Newer");
  // The migration stopped there: the older one waits under its old id.
  EXPECT_EQ(ids(), (std::vector<std::string>{"Newer", "older-0000000a"}));

  // The next start moves what is left.
  ASSERT_TRUE(migrate_instance_folders(data()));
  EXPECT_EQ(ids(), (std::vector<std::string>{"Newer", "Older"}));
  EXPECT_EQ(load_instance(data(), "Older")->name, "Older");
}
