// The export and the pack picker as the page calls them, with the native
// dialogs played by a script.

#include <gtest/gtest.h>

#include "core/fs/zip_archive.h"
#include "tests/support/command_harness.h"
#include "tests/unit/looks/fake_dialogs.h"

using vantorel_test::CommandHarness;
using vantorel_test::FakeDialogs;
using vantorel_test::read_text;
using vantorel_test::write_text;
using Kind = vantorel_test::RecordingReply::Kind;
namespace fs = std::filesystem;

namespace {

// gtest builds a new fixture for each test, so the questions and events recorded by one test never
// reach the next. The test and the app context share one FakeDialogs: a test sets the dialog's
// answer on it before a call and reads what was asked from it afterwards.
class PackCommands : public testing::Test {
 protected:
  void SetUp() override {
    harness_.context().app.dialogs = dialogs_;
    write_text(harness_.data_dir() / "instances/inst/instance.json",
               R"({"id": "inst", "name": "Inst", "minecraft": "1.20.1", "loader": {"kind": "vanilla"},
                   "memoryMb": null, "created": 1, "lastPlayed": null, "installed": true})");
    write_text(harness_.data_dir() / "instances/inst/minecraft/options.txt", "fov:90");
  }
  // SetUp does not create the out folder, so a test that lets the export get as far as saving must
  // create it first.
  fs::path target() const { return harness_.data_dir() / "out/Inst.mrpack"; }

  CommandHarness harness_;
  std::shared_ptr<FakeDialogs> dialogs_ = std::make_shared<FakeDialogs>();
};

TEST_F(PackCommands, ExportAsksWhereAndWritesThePack) {
  // No save path is scripted yet, which plays a user closing the dialog. That is no error: the
  // call answers Ok with false, and the suggested name is built from the instance id.
  auto closed = harness_.call("export", R"({"id":"inst"})");
  EXPECT_EQ(closed.kind, Kind::Ok);
  EXPECT_EQ(closed.text, "false");
  EXPECT_EQ(dialogs_->asked_names, std::vector<std::string>{"inst.mrpack"});
  ASSERT_EQ(dialogs_->asked_filters.size(), 1u);
  ASSERT_EQ(dialogs_->asked_filters[0].size(), 1u);
  EXPECT_EQ(dialogs_->asked_filters[0][0].name, "Modrinth");
  EXPECT_EQ(dialogs_->asked_filters[0][0].extensions, std::vector<std::string>{"mrpack"});
  EXPECT_TRUE(harness_.events().events().empty()) << "no job without a choice";

  fs::create_directories(target().parent_path());
  // The same call is repeated with a path to return, so the chosen path alone makes the difference
  // between false and true.
  dialogs_->saved = target();
  auto written = harness_.call("export", R"({"id":"inst"})");
  ASSERT_EQ(written.kind, Kind::Ok) << written.text;
  EXPECT_EQ(written.text, "true");
  auto archive = launcher_core::ZipArchive::open(target());
  ASSERT_TRUE(archive);
  // The file that SetUp put under minecraft/ comes out beneath overrides/ in the pack.
  EXPECT_EQ(archive->read_entry("overrides/options.txt"), "fov:90");
  const auto events = harness_.events().events();
  // The recorder keeps events across calls. The closed dialog left it empty, so this one event
  // belongs to the second export.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "progress");
  EXPECT_EQ(events[0].payload, R"({"id":"inst","stage":"preparing","done":0,"total":0})");
  EXPECT_EQ(fs::directory_iterator(target().parent_path())->path(), target()) << "the .part is gone";
}

TEST_F(PackCommands, ExportWhileAJobRunsAsksThenAnswersBusyAndWritesNothing) {
  fs::create_directories(target().parent_path());
  dialogs_->saved = target();
  // A job started under the same id makes the instance busy before the export is called.
  auto slot = harness_.context().jobs->start("inst");
  ASSERT_TRUE(slot);
  auto busy = harness_.call("export", R"({"id":"inst"})");
  EXPECT_EQ(busy.kind, Kind::Error);
  EXPECT_EQ(busy.text, R"({"code":"busy","detail":"the instance is busy"})");
  // The refusal comes after the question: the save dialog has been shown once by the time busy is
  // answered.
  EXPECT_EQ(dialogs_->asked, std::vector<std::string>{"save"});
  // Even an unfinished file would fail this check, so the refusal has to come before the export
  // opens anything in the folder.
  EXPECT_TRUE(fs::is_empty(target().parent_path()));
}

TEST_F(PackCommands, PickPackOffersAFolderOrAPackFile) {
  struct Case {
    const char* args;
    std::optional<fs::path> folder;
    std::vector<fs::path> files;
    const char* dialog;
    const char* answer;
  };
  // The folder flag selects which dialog opens. The answer is JSON text, so a path arrives in
  // quotes and a closed dialog as null.
  const std::vector<Case> cases{
      {R"({"folder":true})", "/home/p/.minecraft", {}, "folder", R"("/home/p/.minecraft")"},
      {R"({"folder":true})", std::nullopt, {}, "folder", "null"},
      {R"({"folder":false})", std::nullopt, {"/home/p/Pack.mrpack"}, "files", R"("/home/p/Pack.mrpack")"},
      {R"({"folder":false})", std::nullopt, {}, "files", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Cleared in each round so that the check below sees this case's dialog alone. The filters are
    // left to pile up and are counted after the loop.
    dialogs_->asked.clear();
    dialogs_->folder = c.folder;
    dialogs_->choice = c.files;
    auto answer = harness_.call("pick_pack", c.args);
    ASSERT_EQ(answer.kind, Kind::Ok);
    EXPECT_EQ(answer.text, c.answer);
    EXPECT_EQ(dialogs_->asked, std::vector<std::string>{c.dialog});
  }
  // Two of the four cases open the file dialog, and the folder dialog records no filters.
  ASSERT_EQ(dialogs_->asked_filters.size(), 2u);
  for (const auto& filters : dialogs_->asked_filters) {
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].name, "Modpack");
    EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"mrpack", "zip"}));
  }
  EXPECT_EQ(dialogs_->asked_multiple, (std::vector<bool>{false, false}));
}

}  // namespace
