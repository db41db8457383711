/*
 * Exercises the saved skins in a temporary data folder, through the core functions and through the
 * commands that answer the interface. The state is shared on disk: skins.json lists the entries in
 * order, and skins/ holds one picture per id, so most tests write or save first and then look at
 * both places. Some write the list by hand to reach states that a save would not produce. The last
 * two tests save from several threads, to show that list and picture change together.
 */
#include "core/closet/closet.h"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <memory>
#include <thread>
#include <utility>

#include "app/commands/looks_commands.h"
#include "core/closet/skin_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/looks/fake_dialogs.h"
#include "tests/unit/looks/test_pictures.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;
namespace commands = vantorel::commands;

namespace {

class Closet : public ::testing::Test {
 protected:
  const fs::path& data() const { return dir_.path(); }
  std::string list_file() const { return read_text(dir_ / "skins.json"); }
  std::string save(const std::optional<std::string>& id, const std::string& name,
                   SkinModel model = SkinModel::Classic, const std::string& png = make_png(64, 64)) {
    // value() throws when the save is refused, so this is for saves that must succeed; the refused
    // ones call store_skin or the command directly.
    return store_skin(data(), id, name, model, png_data_url(png)).value();
  }
  // Turns success and failure alike into JSON text, so a test can compare the exact reply.
  std::string answer(const commands::BodyResult& r) const {
    return r ? r->dump() : error_to_json(r.error()).dump();
  }

  TempDir dir_;
  // Opened on the folder of dir_, so it has to be declared after it.
  Launcher launcher_ = Launcher::open(dir_.path()).value();
};

}  // namespace

TEST_F(Closet, AMissingListIsEmptyAndAnEmptyFileIsData) {
  EXPECT_EQ(answer(commands::saved_skins(launcher_)), "[]");
  // An empty file is not an empty list. Saving and deleting fail on it too, as both read the list
  // before they change it.
  write_text(dir_ / "skins.json", "");
  EXPECT_EQ(commands::saved_skins(launcher_).error().kind(), ErrorKind::Data);
  EXPECT_EQ(
      store_skin(data(), std::nullopt, "x", SkinModel::Slim, png_data_url(make_png(64, 64))).error().kind(),
      ErrorKind::Data);
  EXPECT_EQ(commands::delete_skin(launcher_, "x").error().kind(), ErrorKind::Data);
  write_text(dir_ / "skins.json", R"([{"id":"a","name":"A","model":"wide"}])");
  EXPECT_EQ(read_closet(data()).error().kind(), ErrorKind::Data);
  write_text(dir_ / "skins.json", R"([{"id":"a","name":"A"}])");
  EXPECT_TRUE(read_closet(data()).error().text().starts_with("missing field `model`"));
  // The model is also accepted as an object with one key and null, and an unknown key is ignored.
  write_text(dir_ / "skins.json", R"([{"id":"a","name":"A","model":{"slim":null},"extra":1}])");
  EXPECT_EQ(read_closet(data()).value(), (std::vector<Saved>{{"a", "A", SkinModel::Slim}}));
}

TEST_F(Closet, NewEntriesGoFirstAndKnownIdsKeepTheirPlace) {
  const std::string first = save(std::nullopt, "one");
  EXPECT_EQ(first.size(), 32u);
  save(std::nullopt, "two");
  save(std::nullopt, "three");
  auto list = read_closet(data()).value();
  ASSERT_EQ(list.size(), 3u);
  // Each new entry goes to the front, so the oldest of the three is last, and the save under its
  // id below changes it in place.
  EXPECT_EQ(list[2].id, first);
  EXPECT_EQ(list[0].name, "three");

  const std::string other = make_png(64, 32);
  EXPECT_EQ(save(first, "renamed", SkinModel::Slim, other), first);
  list = read_closet(data()).value();
  EXPECT_EQ(list[2], (Saved{first, "renamed", SkinModel::Slim}));
  EXPECT_EQ(read_text(dir_ / "skins" / (first + ".png")), other);  // as decoded, never re-encoded
  // Eleven characters are enough to show the list is written with an indentation of two spaces.
  EXPECT_EQ(list_file().substr(0, 11), "[\n  {\n    \"");
}

TEST_F(Closet, NamesAreTrimmedAndCutToThirtyTwoCharacters) {
  EXPECT_EQ(closet_name("  Steve \t"), "Steve");
  EXPECT_EQ(closet_name(std::string(40, 'x')), std::string(32, 'x'));
  // The wide space U+3000 is trimmed first. Then 31 letters and one accented one make 32
  // characters, and the second accented one is cut. The limit counts characters: the result has 33
  // bytes.
  EXPECT_EQ(closet_name("\u3000" + std::string(31, 'a') + "\u00e9\u00e9"), std::string(31, 'a') + "\u00e9");
  EXPECT_EQ(closet_name("   "), "");
  save("s", "  padded name  ");
  EXPECT_EQ(read_closet(data())->front().name, "padded name");
}

TEST_F(Closet, RefusedSavesWriteNothing) {
  auto bad =
      commands::save_skin(launcher_, std::nullopt, "x", SkinModel::Classic, png_data_url(make_png(64, 48)));
  EXPECT_EQ(answer(bad), R"({"code":"invalidSkin","detail":"the skin is not valid"})");
  auto unsafe =
      commands::save_skin(launcher_, "a/b", "x", SkinModel::Classic, png_data_url(make_png(64, 64)));
  EXPECT_EQ(answer(unsafe), R"({"code":"data","detail":"unsafe path segment: a/b"})");
  // The picture and the id are both checked before anything is created, so not even the folder
  // appears.
  EXPECT_FALSE(fs::exists(dir_ / "skins"));
  EXPECT_FALSE(fs::exists(dir_ / "skins.json"));
}

TEST_F(Closet, SavedSkinsAnswersEveryReadableEntryWithItsPicture) {
  const std::string png = make_png(64, 64);
  const std::string kept = save("kept", "Kept", SkinModel::Slim, png);
  save("gone", "Gone");
  // Only the picture goes, which leaves an entry that is listed but cannot be shown.
  fs::remove(dir_ / "skins" / "gone.png");
  auto reply = commands::saved_skins(launcher_);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->dump(),
            R"([{"id":"kept","name":"Kept","model":"slim","image":")" + png_data_url(png) + "\"}]");
  EXPECT_EQ(read_closet(data())->size(), 2u);  // the skipped entry stays listed
}

TEST_F(Closet, DeleteRemovesEveryEntryOfTheIdThenItsPicture) {
  // The id a is listed twice, at both ends, so a delete that stopped at the first match would
  // leave one behind.
  write_text(dir_ / "skins.json",
             R"([{"id":"a","name":"1","model":"slim"},{"id":"b","name":"2","model":"classic"},)"
             R"({"id":"a","name":"3","model":"classic"}])");
  write_text(dir_ / "skins" / "a.png", make_png(64, 64));
  EXPECT_EQ(answer(commands::delete_skin(launcher_, "a")), "null");
  EXPECT_EQ(read_closet(data()).value(), (std::vector<Saved>{{"b", "2", SkinModel::Classic}}));
  EXPECT_FALSE(fs::exists(dir_ / "skins" / "a.png"));

  // Not listed and no picture: the list is written again, then the missing file is Io.
  const std::string before = list_file();
  EXPECT_EQ(commands::delete_skin(launcher_, "zz").error().kind(), ErrorKind::Io);
  EXPECT_EQ(list_file(), before);
  // An id that is no plain file name is refused, and the entry b stays listed.
  EXPECT_EQ(commands::delete_skin(launcher_, "../b").error().kind(), ErrorKind::Data);
  EXPECT_EQ(read_closet(data())->size(), 1u);
}

TEST_F(Closet, PickSkinAnswersTheFilesOwnBytesWithAGuessedModel) {
  auto dialogs = std::make_shared<FakeDialogs>();
  vantorel::AppHandle app;
  app.dialogs = dialogs;
  // No choice is set yet, which stands for a closed dialog and answers null, not an error.
  EXPECT_EQ(answer(commands::pick_skin(app)), "null");
  ASSERT_EQ(dialogs->asked_filters.size(), 1u);
  EXPECT_EQ(dialogs->asked_filters[0][0].name, "PNG");
  EXPECT_EQ(dialogs->asked_filters[0][0].extensions, std::vector<std::string>{"png"});

  TempDir src;
  const std::string slim = slim_skin_png();
  // Only the last extension is dropped, so the name becomes steve.skin.
  write_text(src / "steve.skin.png", slim);
  dialogs->choice = {src / "steve.skin.png"};
  EXPECT_EQ(answer(commands::pick_skin(app)),
            R"({"name":"steve.skin","model":"slim","image":")" + png_data_url(slim) + "\"}");

  // A name that is just a dot and letters has no extension, so the whole of it is kept.
  write_text(src / ".png", make_png(64, 32, [](int, int) { return std::uint8_t{0}; }));
  dialogs->choice = {src / ".png"};
  auto hidden = commands::pick_skin(app);
  ASSERT_TRUE(hidden);
  EXPECT_EQ((*hidden)["name"], ".png");
  EXPECT_EQ((*hidden)["model"], "classic");

  write_text(src / "big.png", make_png(64, 48));
  dialogs->choice = {src / "big.png"};
  EXPECT_EQ(commands::pick_skin(app).error().kind(), ErrorKind::InvalidSkin);
  dialogs->choice = {src / "missing.png"};
  EXPECT_EQ(commands::pick_skin(app).error().kind(), ErrorKind::Io);
  // A relative path is treated like no choice at all.
  dialogs->choice = {"relative.png"};
  EXPECT_EQ(answer(commands::pick_skin(app)), "null");
}

TEST_F(Closet, SavesAtTheSameTimeLoseNoEntry) {
  const std::string image = png_data_url(make_png(64, 64));
  std::vector<std::thread> savers;
  // Each save reads the list, adds its entry and writes it back. If two of them overlapped, the
  // later write would drop the other's entry and fewer than 8 would remain.
  for (int i = 0; i < 8; ++i) {
    savers.emplace_back(
        [&, i] { EXPECT_TRUE(store_skin(data(), "s" + std::to_string(i), "n", SkinModel::Classic, image)); });
  }
  for (auto& t : savers) t.join();
  EXPECT_EQ(read_closet(data())->size(), 8u);
}

TEST_F(Closet, TwoSavesOfOneSkinAtOnceLeaveOneOfThemWhole) {
  // Pictures of different lengths, so that a torn write shows.
  const std::string square = make_png(64, 64);
  const std::string wide = make_png(64, 32);
  const std::array<std::pair<std::string, const std::string*>, 2> saves{
      {{"square", &square}, {"wide", &wide}}};
  for (int round = 0; round < 100; ++round) {
    std::latch start(2);
    std::array<std::thread, 2> savers;
    for (std::size_t i = 0; i < savers.size(); ++i) {
      savers[i] = std::thread([&, i] {
        const std::string image = png_data_url(*saves[i].second);
        // The picture is encoded before the latch, so both threads enter store_skin as close
        // together as possible.
        start.arrive_and_wait();
        EXPECT_TRUE(store_skin(data(), "same", saves[i].first, SkinModel::Classic, image));
      });
    }
    for (auto& t : savers) t.join();
    const auto list = read_closet(data()).value();
    ASSERT_EQ(list.size(), 1u);
    // The picture is the one of the save whose entry is listed.
    const std::string& expected = list[0].name == "square" ? square : wide;
    ASSERT_EQ(read_text(dir_ / "skins/same.png"), expected) << "round " << round;
  }
  // One file after 100 rounds: no temporary file is left beside the picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "skins"), fs::directory_iterator()), 1);
}
