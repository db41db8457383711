/*
 * Checks which top-level entries of a game directory are offered for sharing, with their sizes,
 * order and default ticks, and the file walk used to find and measure files. `shareable_folders`
 * is tested on real files under a temporary directory and compared as JSON, so one string covers
 * names, sizes, order and ticks together. The order and the walk also have tests of their own,
 * without an instance.
 */
#include "core/cloud/shareable_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

// Only the length matters to these tests. Parent directories are made as needed, and the temporary
// stream has closed the file by the time this returns.
void write_bytes(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

class ShareableFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = save_sample_instance(data(), "pack", "Pack");
    game = game_dir(data(), "pack").value();
  }

  // A failure is recorded and then listed as an empty array, so the caller's comparison fails
  // readably instead of reading a value that is not there.
  std::string listing() {
    auto folders = shareable_folders(launcher, "pack");
    EXPECT_TRUE(folders) << folders.error().message();
    return shareable_folders_to_json(folders.value_or(std::vector<ShareableFolder>{})).dump();
  }

  const fs::path& data() const { return launcher.data_dir(); }

  // Declared before `launcher`, whose initialiser opens this directory, and therefore also
  // destroyed after it.
  TempDir dir;
  Launcher launcher = Launcher::open(dir.path()).value();
  Instance instance;
  fs::path game;
};

TEST_F(ShareableFoldersTest, OffersWhatWouldPublishSizedAndTickedByTheDefaults) {
  // mods must come to 100 + 5 = 105. The disabled and hidden files are 1000 bytes each, so
  // counting either would show at once.
  write_bytes(game / "mods/a.jar", 100);
  write_bytes(game / "mods/off.jar.disabled", 1000);
  write_bytes(game / "mods/.index/x", 1000);
  write_bytes(game / "mods/sub/b.jar", 5);
  fs::create_symlink(game / "mods/a.jar", game / "mods/link.jar");
  // Capitalised on purpose: the defaults match exact names, so this one is neither ticked nor
  // sorted among them.
  write_bytes(game / "Config/c.txt", 3);
  write_bytes(game / "saves/world/level.dat", 7);
  write_bytes(game / "logs/latest.log", 9);
  write_bytes(game / ".cache/x", 9);
  // A hidden top-level name is offered if something inside it counts; the next one holds only a
  // hidden file and is left out.
  write_bytes(game / ".hidden-tool/y", 2);
  write_bytes(game / ".only-hidden/.z", 2);
  write_bytes(game / "options.txt", 11);
  write_bytes(game / "gone.txt.disabled", 1);
  fs::create_directories(game / "empty");
  fs::create_symlink(game / "saves", game / "saves-link");

  EXPECT_EQ(listing(),
            R"([{"name":"mods","size":105,"included":true},)"
            R"({"name":".hidden-tool","size":2,"included":false},)"
            R"({"name":"Config","size":3,"included":false},)"
            R"({"name":"options.txt","size":11,"included":false},)"
            R"({"name":"saves","size":7,"included":false}])");
}

TEST_F(ShareableFoldersTest, APublicationsFoldersAloneDecideWhatIsTicked) {
  write_bytes(game / "mods/a.jar", 1);
  write_bytes(game / "saves/w/level.dat", 1);
  // An empty folder list is still a decision: even mods, ticked by default, is now unticked.
  instance.publication = Publication{"cloud-1", {}};
  ASSERT_TRUE(save_instance(data(), instance));
  EXPECT_EQ(listing(), R"([{"name":"mods","size":1,"included":false},{"name":"saves","size":1,"included":false}])");

  // A published folder that is no longer on disk gets no row of its own.
  instance.publication->folders = {"saves", "vanished"};
  ASSERT_TRUE(save_instance(data(), instance));
  EXPECT_EQ(listing(), R"([{"name":"mods","size":1,"included":false},{"name":"saves","size":1,"included":true}])");
}

TEST(ShareableOrder, DefaultsFirstThenCaseBlindByteOrder) {
  // Lower-case "config" is a default and leads, while "Config" sorts between "alpha" and
  // "options.txt". "Éclair" begins with a byte above the ASCII letters, so it follows "Zeta".
  std::vector<std::string> names{"saves", "mods", "Zeta", "config", "alpha", "options.txt", "kubejs", "Éclair",
                                 "datapacks", "Config", "a"};
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return shareable_order(a, b); });
  const std::vector<std::string> expected{"config", "datapacks", "kubejs", "mods", "a", "alpha", "Config",
                                          "options.txt", "saves", "Zeta", "Éclair"};
  EXPECT_EQ(names, expected);
}

TEST(WalkFiles, DepthFirstRelativeNamesAndWhatAddsNothing) {
  TempDir dir;
  const fs::path root = dir.path() / "config";
  write_bytes(root / "sodium/options.json", 1);
  write_bytes(root / "top.toml", 1);
  write_bytes(root / "x.disabled", 1);
  fs::create_symlink(root / "top.toml", root / "link.toml");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  // Starts with an entry already present, because the walk has to append to the list and not
  // replace it.
  std::vector<WalkedFile> out{{"before", "before"}};
  ASSERT_TRUE(walk_files(root, "config", out));
  std::vector<std::string> relative;
  for (const auto& f : out) relative.push_back(f.relative);
  // The first element is kept out of the sort, so the comparison also proves that "before" kept
  // its place.
  std::sort(relative.begin() + 1, relative.end());
  EXPECT_EQ(relative, (std::vector<std::string>{"before", "config/sodium/options.json", "config/top.toml"}));

  // A top-level name is walked even when it is hidden; a missing one is Io.
  write_bytes(dir.path() / ".tool/a", 4);
  std::vector<WalkedFile> hidden;
  ASSERT_TRUE(walk_files(dir.path() / ".tool", ".tool", hidden));
  EXPECT_EQ(hidden.size(), 1u);
  EXPECT_EQ(total_size(hidden), 4u);
  fs::remove(dir.path() / ".tool/a");
  // Sizes are read when the total is asked for, not during the walk, and a file deleted since then
  // counts as 0.
  EXPECT_EQ(total_size(hidden), 0u);
  std::vector<WalkedFile> none;
  EXPECT_EQ(walk_files(dir.path() / "absent", "absent", none).error().kind(), ErrorKind::Io);
}

}  // namespace
