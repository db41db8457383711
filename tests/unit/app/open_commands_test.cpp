/*
 * Checks which pages and folders the open commands hand to the desktop, with a RecordingOpener in
 * the place of the real one. The commands reach the opener through app_, and the tests read its
 * list afterwards, so both the order of openings and the absence of refused ones are visible.
 * Folder requests go through the folder helper, which gives the answer as text, "null" meaning
 * success. The folder tests build what they expect with file_uri, whose encoding the last test
 * checks against fixed strings.
 */
#include "app/commands/open_commands.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "core/instances/instance_store.h"
#include "core/platform/desktop_pages.h"
#include "core/platform/file_uri.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel::commands::open_folder;
using vantorel::commands::open_page;
using vantorel::commands::open_store;
using vantorel_test::TempDir;
namespace fs = std::filesystem;

namespace {

class RecordingOpener final : public Opener {
 public:
  Status open(std::string_view uri) override {
    // Recorded before the failure is considered, so an attempt that fails is in the list as well.
    opened.emplace_back(uri);
    if (failure) return fail(LauncherError::io_message(*failure));
    return {};
  }
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

class OpenCommands : public ::testing::Test {
 protected:
  // The handle and the fixture share the opener, which lets a test set a failure or read the list
  // between commands.
  void SetUp() override { app_.opener = opener_; }

  std::string answer(const vantorel::commands::BodyResult& r) const {
    return r ? r->dump() : error_to_json(r.error()).dump();
  }
  // Built as JSON and then dumped, so that the detail is escaped just as in a real answer and the
  // keys come out sorted, "code" before "detail".
  static std::string not_found(const std::string& detail) {
    return nlohmann::json({{"code", "notFound"}, {"detail", detail}}).dump();
  }
  std::string folder(FolderKind kind, std::optional<std::string> id) {
    return answer(open_folder(launcher_, kind, id, app_));
  }
  // Saves an instance without making its game folder. Setting remote is what makes it a joined
  // one, and open_folder then picks a different folder.
  void make_instance(const std::string& id, bool joined) {
    Instance instance;
    instance.id = id;
    instance.name = id;
    instance.minecraft = "1.21.1";
    if (joined) instance.remote = Remote{"r", "a", "c", "public", "available", 0, std::nullopt, std::nullopt};
    ASSERT_TRUE(save_instance(dir_.path(), instance));
  }

  TempDir dir_;
  // Here the temporary folder is itself the data folder, so instances and captures lie directly
  // below it.
  Launcher launcher_ = Launcher::open(dir_.path()).value();
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  vantorel::AppHandle app_;
};

}  // namespace

TEST_F(OpenCommands, OnlyAddressesThatBeginWithAnAllowedPrefixAreOpened) {
  for (std::string_view prefix : kAllowedPagePrefixes) {
    const std::string exact(prefix);
    EXPECT_EQ(answer(open_page(exact, app_)), "null") << exact;
    EXPECT_EQ(answer(open_page(exact + "project/x?y=1", app_)), "null");
    // One character less than the prefix must be refused, which shows that the whole prefix has to
    // match.
    const std::string shorter = exact.substr(0, exact.size() - 1);
    EXPECT_EQ(answer(open_page(shorter, app_)), not_found(shorter));
  }
  // Holds two entries for each prefix, the exact one and the longer one, in the order of the loop
  // above. The shortened addresses are missing because they must not reach the opener.
  std::vector<std::string> expected;
  for (std::string_view prefix : kAllowedPagePrefixes) {
    expected.emplace_back(prefix);
    expected.push_back(std::string(prefix) + "project/x?y=1");
  }
  EXPECT_EQ(opener_->opened, expected);

  opener_->opened.clear();
  // Covers other letter case, plain http, an allowed host that is just the start of a longer one,
  // an allowed host placed before an "@", a leading space and other schemes. The comparison has to
  // be exact, with no trimming or folding of case.
  for (const std::string refused :
       {"", "HTTPS://modrinth.com/", "http://modrinth.com/", "https://modrinth.com.evil.example/",
        "https://modrinth.com@evil.example/", "https://discord.gg.evil.example/invite",
        " https://modrinth.com/", "https://Modrinth.com/", "javascript:alert(1)", "file:///etc/passwd"}) {
    EXPECT_EQ(answer(open_page(refused, app_)), not_found(refused));
  }
  EXPECT_TRUE(opener_->opened.empty());
}

TEST_F(OpenCommands, EveryPrefixEndsAfterItsHostOrWithAWholePath) {
  for (std::string_view prefix : kAllowedPagePrefixes) {
    ASSERT_TRUE(prefix.starts_with("https://")) << prefix;
    const auto slash = prefix.find('/', 8);
    // The host is closed by "/", so "https://modrinth.com.evil.example/" can never match.
    ASSERT_NE(slash, std::string_view::npos) << prefix;
    // Either the root of the site or one whole page.
    EXPECT_TRUE(slash == prefix.size() - 1 || !prefix.ends_with('/')) << prefix;
  }
  EXPECT_TRUE(kStorePage.starts_with("https://"));
}

TEST_F(OpenCommands, TheStoreAndTheOpenersFailure) {
  EXPECT_EQ(answer(open_store(app_)), "null");
  EXPECT_EQ(opener_->opened, std::vector<std::string>{std::string(kStorePage)});
  // From here on the opener refuses, and both commands must pass on its error unchanged.
  opener_->failure = "no application can open it";
  EXPECT_EQ(answer(open_store(app_)), R"({"code":"io","detail":"no application can open it"})");
  EXPECT_EQ(answer(open_page("https://modrinth.com/", app_)),
            R"({"code":"io","detail":"no application can open it"})");
}

TEST_F(OpenCommands, TheDataFolderWhateverTheId) {
  EXPECT_EQ(folder(FolderKind::Data, std::nullopt), "null");
  // The id is not examined for the data folder: "../x", which is an error for an instance, changes
  // nothing here.
  EXPECT_EQ(folder(FolderKind::Data, "../x"), "null");
  EXPECT_EQ(opener_->opened, (std::vector<std::string>(2, file_uri(dir_.path()))));
}

TEST_F(OpenCommands, AnOwnInstanceOpensItsGameFolderOnlyWhenItExists) {
  make_instance("Mine", false);
  const fs::path game = dir_.path() / "instances/Mine/minecraft";
  // The instance exists but its game folder does not, so the detail is the path. For an unknown
  // instance, as with "Gone" below, the detail is the id.
  EXPECT_EQ(folder(FolderKind::Instance, "Mine"), not_found(game.string()));
  // Asking must not create the folder.
  EXPECT_FALSE(fs::exists(game));
  fs::create_directories(game);
  EXPECT_EQ(folder(FolderKind::Instance, "Mine"), "null");
  EXPECT_EQ(opener_->opened, std::vector<std::string>{file_uri(game)});

  EXPECT_EQ(folder(FolderKind::Instance, "Gone"), not_found("Gone"));
  // A missing id is reported as a bad path segment with nothing after the colon, not as an
  // instance that was not found.
  EXPECT_EQ(folder(FolderKind::Instance, std::nullopt),
            R"({"code":"data","detail":"unsafe path segment: "})");
  EXPECT_EQ(folder(FolderKind::Instance, ".."), R"({"code":"data","detail":"unsafe path segment: .."})");
}

TEST_F(OpenCommands, AJoinedInstanceOpensItsLogsFolderMadeForIt) {
  make_instance("Joined", true);
  const fs::path logs = dir_.path() / "instances/Joined/minecraft/logs";
  EXPECT_EQ(folder(FolderKind::Instance, "Joined"), "null");
  // Unlike the game folder of an own instance, the missing logs folder is created by the request.
  EXPECT_TRUE(fs::is_directory(logs));
  EXPECT_EQ(opener_->opened, std::vector<std::string>{file_uri(logs)});
}

TEST_F(OpenCommands, AnAlbumIsTheInstancesScreenshotsOrItsKeptCaptures) {
  make_instance("Live", false);
  const fs::path shots = dir_.path() / "instances/Live/minecraft/screenshots";
  // The instance exists, so its screenshots folder is chosen even though it is missing. There is
  // no fallback to the kept captures.
  EXPECT_EQ(folder(FolderKind::Captures, "Live"), not_found(shots.string()));
  fs::create_directories(shots);
  EXPECT_EQ(folder(FolderKind::Captures, "Live"), "null");

  const fs::path kept = dir_.path() / "captures/Deleted";
  // No instance has this id, so the request turns to the folder of kept captures.
  EXPECT_EQ(folder(FolderKind::Captures, "Deleted"), not_found(kept.string()));
  fs::create_directories(kept);
  EXPECT_EQ(folder(FolderKind::Captures, "Deleted"), "null");
  EXPECT_EQ(opener_->opened, (std::vector<std::string>{file_uri(shots), file_uri(kept)}));
  EXPECT_EQ(folder(FolderKind::Captures, "a/b"), R"({"code":"data","detail":"unsafe path segment: a/b"})");
}

TEST(FileUri, EncodesEveryByteOutsideTheUnreservedOnes) {
  // Slashes stay as separators while the space becomes %20. The letter "ñ" is two bytes in UTF-8
  // and so gives two escapes, %C3%B1.
  EXPECT_EQ(file_uri("/home/ana/My Games/ñ#%?"), "file:///home/ana/My%20Games/%C3%B1%23%25%3F");
  EXPECT_EQ(file_uri("/a-b_c.d~/e"), "file:///a-b_c.d~/e");
}
