// The local content commands reached through the dispatcher, as the page calls them.

#include <gtest/gtest.h>

#include "tests/support/command_harness.h"

using vantorel_test::CommandHarness;
using vantorel_test::read_text;
using vantorel_test::write_text;
using Kind = vantorel_test::RecordingReply::Kind;
namespace fs = std::filesystem;

namespace {

// Stands in for the file dialogs: a test sets `chosen` as the pick beforehand, then reads back the
// filters and the `multiple` flag of the latest open_files call.
class ScriptedDialogs : public vantorel::Dialogs {
 public:
  std::vector<fs::path> chosen;
  std::vector<vantorel::FileFilter> filters;
  bool multiple = false;

  std::vector<fs::path> open_files(const std::string&, const std::vector<vantorel::FileFilter>& f,
                                   bool many) override {
    filters = f;
    multiple = many;
    return chosen;
  }
  std::optional<fs::path> open_folder(const std::string&) override { return std::nullopt; }
  std::optional<fs::path> save_file(const std::string&, const std::string&,
                                    const std::vector<vantorel::FileFilter>&) override {
    return std::nullopt;
  }
};

// Writes only instance.json, with the vanilla loader and no content.json, so items listed for it
// have nothing but their files to describe them.
void put_instance(const CommandHarness& harness) {
  write_text(harness.data_dir() / "instances/inst/instance.json",
             R"({"id": "inst", "name": "Inst", "minecraft": "1.20.1", "loader": {"kind": "vanilla"},
                 "memoryMb": null, "created": 1, "lastPlayed": null, "installed": true})");
}

}  // namespace

TEST(ContentDispatch, ListToggleRemoveAndAddFiles) {
  CommandHarness harness;
  put_instance(harness);
  const fs::path mods = harness.data_dir() / "instances/inst/minecraft/mods";
  write_text(mods / "a.jar", "abc");
  // Neither a jar nor a zip, so add_files must turn it down while still taking b.jar from the same
  // call.
  write_text(harness.data_dir() / "drop/notes.txt", "n");
  write_text(harness.data_dir() / "drop/b.jar", "b");

  auto listed = harness.call("content", R"({"id":"inst"})");
  ASSERT_EQ(listed.kind, Kind::Ok);
  // With no store entry, the title is the file name without .jar, the size is the 3 bytes of
  // "abc", and every field that needs a source is null.
  EXPECT_EQ(listed.text,
            R"([{"kind":"mod","file":"a.jar","enabled":true,"size":3,"title":"a","version":null,)"
            R"("channel":null,"project":null,"icon":null,"held":false}])");

  EXPECT_EQ(harness.call("toggle_content", R"({"id":"inst","kind":"mod","file":"a.jar","on":false})").text,
            "null");
  EXPECT_TRUE(fs::exists(mods / "a.jar.disabled"));
  // The file already carries the .disabled ending, so switching it off a second time is an error
  // with code io, not a silent success.
  auto again = harness.call("toggle_content", R"({"id":"inst","kind":"mod","file":"a.jar","on":false})");
  EXPECT_EQ(again.kind, Kind::Error);
  EXPECT_NE(again.text.find(R"("code":"io")"), std::string::npos);
  // An unknown kind word gives Refused, a different reply from the Error that a failed file
  // operation gives.
  EXPECT_EQ(harness.call("toggle_content", R"({"id":"inst","kind":"jar","file":"a.jar","on":true})").kind,
            Kind::Refused);

  const std::string drop = (harness.data_dir() / "drop").string();
  // The folder is spliced into the JSON text unescaped, which holds as long as its path has no
  // quote or backslash.
  auto added = harness.call("add_files",
                            R"({"id":"inst","files":[")" + drop + R"(/notes.txt",")" + drop + R"(/b.jar"]})");
  ASSERT_EQ(added.kind, Kind::Ok) << added.text;
  // The reply names the files that were not taken, and one rejected file does not stop the others.
  EXPECT_EQ(added.text, R"(["notes.txt"])");
  EXPECT_EQ(read_text(mods / "b.jar"), "b");

  // The caller passes the plain name although the disk holds a.jar.disabled; the command finds the
  // disabled file itself.
  EXPECT_EQ(harness.call("remove_content", R"({"id":"inst","kind":"mod","file":"a.jar"})").text, "null");
  EXPECT_FALSE(fs::exists(mods / "a.jar.disabled"));
  // A file name must be a single path segment, so one with a separator fails with code data and is
  // quoted in the detail.
  auto unsafe = harness.call("remove_content", R"({"id":"inst","kind":"mod","file":"../instance.json"})");
  EXPECT_EQ(unsafe.text, R"({"code":"data","detail":"unsafe path segment: ../instance.json"})");
}

TEST(ContentDispatch, PickFilesOffersJarsAndZipsAndAnswersLocalPaths) {
  CommandHarness harness;
  auto dialogs = std::make_shared<ScriptedDialogs>();
  // The test keeps its own shared pointer, so it can still change the pick and read the recorded
  // arguments after the context holds the dialogs.
  harness.context().app.dialogs = dialogs;
  // An empty pick answers an empty list, yet the dialog was opened, which is why its filters can
  // be checked next.
  EXPECT_EQ(harness.call("pick_files", "{}").text, "[]");
  ASSERT_EQ(dialogs->filters.size(), 1u);
  EXPECT_EQ(dialogs->filters[0].name, "Minecraft");
  EXPECT_EQ(dialogs->filters[0].extensions, (std::vector<std::string>{"jar", "zip"}));
  EXPECT_TRUE(dialogs->multiple);
  // The relative path is dropped from the answer and the two absolute ones keep their order.
  dialogs->chosen = {"/tmp/a.jar", "relative.zip", "/tmp/b.zip"};
  EXPECT_EQ(harness.call("pick_files", "{}").text, R"(["/tmp/a.jar","/tmp/b.zip"])");
}

TEST(ContentDispatch, IdentifyWithoutContentAnswersAnEmptyList) {
  CommandHarness harness;
  put_instance(harness);
  auto answer = harness.call("identify_content", R"({"id":"inst"})");
  EXPECT_EQ(answer.kind, Kind::Ok);
  EXPECT_EQ(answer.text, "[]");
  // With no content files both commands answer an empty list, so the page needs no special case
  // for a new instance.
  auto updates = harness.call("content_updates", R"({"id":"inst"})");
  EXPECT_EQ(updates.text, "[]");
}
