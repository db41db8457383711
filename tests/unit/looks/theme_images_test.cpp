/*
 * Checks how theme pictures are stored, replaced, cleared and swept, and how a theme is saved, by
 * comparing the instance record with the files in its theme folder. The fixture writes one
 * instance, pack, into a temporary data folder and keeps the pictures to choose from in a second
 * one, so a chosen file is not mistaken for a stored one. Tests reload the record from disk after
 * a call, so they see what was really saved. The dialog test goes through the app commands; the
 * others call the core functions directly.
 */
#include "core/theme/theme_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/commands/looks_commands.h"
#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/looks/fake_dialogs.h"

using namespace launcher_core;
using vantorel_test::FakeDialogs;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";
const std::string kGif = "GIF89a....";
const std::string kJpg = "\xFF\xD8\xFF\xE0jpeg";
// The s suffix keeps the zero bytes; a plain literal would end after the 0x10.
const std::string kWebp = "RIFF\x10\0\0\0WEBPVP8 "s;

class ThemePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    Instance instance;
    instance.id = "pack";
    instance.name = "Pack";
    instance.minecraft = "1.20.1";
    ASSERT_TRUE(save_instance(dir_.path(), instance));
  }
  Instance load() const { return load_instance(dir_.path(), "pack").value(); }
  fs::path theme_folder() const { return dir_ / "instances" / "pack" / "theme"; }
  fs::path source(const std::string& name, const std::string& bytes) const {
    const fs::path path = src_ / name;
    write_text(path, bytes);
    return path;
  }
  std::vector<std::string> stored_files() const {
    std::vector<std::string> out;
    // With the error code a missing folder gives an empty list instead of a throw. The order of
    // the names is not fixed, so tests with more than one file sort or count them.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(theme_folder(), ec))
      out.push_back(entry.path().filename());
    return out;
  }
  // Gives the record a Remote, after which picture and theme changes are refused as managed.
  void make_joined() {
    Instance instance = load();
    instance.remote = Remote{"r1", "acc", "creator", "public", "available", 1, std::nullopt, std::nullopt};
    ASSERT_TRUE(save_instance(dir_.path(), instance));
  }

  TempDir dir_;
  TempDir src_;
};

// Accepts 32 lower-case hex digits, a dot and the extension: for png that is 33 + 3 = 36
// characters. Checking the length first keeps the indexes below in range. The character at index
// 12 must be 4 and the one at index 16 must be 8, 9, a or b, the version and variant marks of a
// random UUID.
bool is_uuid_name(const std::string& name, const std::string& extension) {
  if (name.size() != 33 + extension.size() || name.substr(32) != "." + extension) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    if (std::string_view("0123456789abcdef").find(name[i]) == std::string_view::npos) return false;
  }
  return name[12] == '4' && std::string_view("89ab").find(name[16]) != std::string_view::npos;
}

}  // namespace

TEST(ThemeImageExtension, FoundFromTheFirstBytesOnly) {
  struct Case {
    std::string bytes;
    std::optional<std::string_view> extension;
  };
  // Four bytes settle GIF and PNG, and three settle JPEG. WebP needs twelve: RIFF, four size bytes
  // that are not compared, and WEBP. So WAVE in that place, or a text of eleven bytes, gives none.
  const Case cases[] = {
      {kGif, "gif"},
      {"GIF8", "gif"},
      {kPng, "png"},
      {"\x89PNG", "png"},
      {kWebp, "webp"},
      {kJpg, "jpg"},
      {"\xFF\xD8\xFF", "jpg"},
      {"RIFF\0\0\0\0WEBP"s, "webp"},
      {"RIFF\0\0\0\0WAVE"s, {}},
      {"RIFF\0\0\0\0WEB"s, {}},
      {"\x89PN", {}},
      {"\xFF\xD8", {}},
      {"plain text", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(image_extension(c.bytes), c.extension) << c.bytes;
}

TEST_F(ThemePictures, APictureIsStoredByteForByteUnderARandomNameFromItsBytes) {
  // The extension comes from the bytes, never from the file name.
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Banner, source("looks-like.gif", kPng)));
  const auto banner = load().theme.images.banner;
  ASSERT_TRUE(banner);
  EXPECT_TRUE(is_uuid_name(*banner, "png")) << *banner;
  EXPECT_EQ(read_text(theme_folder() / *banner), kPng);
  EXPECT_FALSE(load().theme.images.icon);

  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Icon, source("i.webp", kWebp)));
  EXPECT_TRUE(is_uuid_name(*load().theme.images.icon, "webp"));
  EXPECT_EQ(load().theme.images.banner, banner);
}

TEST_F(ThemePictures, ReplacingOrClearingRemovesThePreviousFileAfterTheSave) {
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Logo, source("a.png", kPng)));
  const std::string first = *load().theme.images.logo;
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Logo, source("b.jpg", kJpg)));
  const std::string second = *load().theme.images.logo;
  EXPECT_NE(first, second);
  EXPECT_EQ(stored_files(), std::vector<std::string>{second});

  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Logo, std::nullopt));
  EXPECT_FALSE(load().theme.images.logo);
  EXPECT_TRUE(stored_files().empty());
}

TEST_F(ThemePictures, ClearingAnEmptySlotRewritesTheRecordAndRemovesNothing) {
  const fs::path file = dir_ / "instances" / "pack" / "instance.json";
  // The extra line break makes the file differ from what the writer produces, so the comparison
  // below can only hold after a rewrite.
  write_text(file, read_text(file) + "\n");
  // No slot names this file; clearing a slot does not sweep the folder.
  write_text(theme_folder() / "keep.png", kPng);
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Background, std::nullopt));
  EXPECT_EQ(read_text(file), pretty_json(instance_to_json(load())));
  EXPECT_EQ(stored_files(), std::vector<std::string>{"keep.png"});
}

TEST_F(ThemePictures, AnUnsafePreviousNameRemovesNothing) {
  write_text(dir_ / "instances" / "outside.png", kPng);
  Instance instance = load();
  instance.theme.images.icon = "../outside.png";
  ASSERT_TRUE(save_instance(dir_.path(), instance));
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Icon, std::nullopt));
  EXPECT_TRUE(fs::exists(dir_ / "instances" / "outside.png"));
}

TEST_F(ThemePictures, RefusedPicturesLeaveTheInstanceAndFolderAsTheyWere) {
  const std::string before = read_text(dir_ / "instances" / "pack" / "instance.json");
  // The name ends in png, but the refusal goes by the text inside.
  auto text = set_theme_image(dir_.path(), "pack", ImageSlot::Icon, source("notes.png", "just some text"));
  ASSERT_FALSE(text);
  EXPECT_EQ(error_to_json(text.error()).dump(),
            R"({"code":"unknownImage","detail":"the image format is not supported"})");
  auto missing = set_theme_image(dir_.path(), "pack", ImageSlot::Icon, src_ / "gone.png");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(dir_ / "instances" / "pack" / "instance.json"), before);
  // The folder did not exist before, so a refused picture must not even create it.
  EXPECT_FALSE(fs::exists(theme_folder()));
}

TEST_F(ThemePictures, TheSizeLimitIsFortyMebibytesInclusive) {
  const fs::path exact = source("exact.png", kPng);
  // Growing the file adds zeros at the end, so the PNG signature stays in front and the size is
  // what the test varies.
  fs::resize_file(exact, kMaxThemeImageBytes);
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Background, exact));
  EXPECT_EQ(fs::file_size(theme_folder() / *load().theme.images.background), kMaxThemeImageBytes);

  const fs::path over = source("over.png", kPng);
  fs::resize_file(over, kMaxThemeImageBytes + 1);
  fs::permissions(over, fs::perms::none);  // never read: the size alone refuses it
  auto refused = set_theme_image(dir_.path(), "pack", ImageSlot::Banner, over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_to_json(refused.error()).dump(),
            R"({"code":"imageTooLarge","detail":"the image is too large"})");
  EXPECT_FALSE(load().theme.images.banner);
}

TEST_F(ThemePictures, AJoinedInstanceIsManagedByItsCreator) {
  make_joined();
  auto set = set_theme_image(dir_.path(), "pack", ImageSlot::Icon, source("a.png", kPng));
  ASSERT_FALSE(set);
  EXPECT_EQ(error_to_json(set.error()).dump(),
            R"({"code":"managed","detail":"the instance is managed by its creator"})");
  Theme bad;
  // The accent is no colour, yet the answer is Managed: that check comes before the look is
  // validated.
  bad.accent = "nope";
  EXPECT_EQ(save_theme_of(dir_.path(), "pack", bad).error().kind(), ErrorKind::Managed);
  EXPECT_FALSE(fs::exists(theme_folder()));
  EXPECT_EQ(set_theme_image(dir_.path(), "nobody", ImageSlot::Icon, std::nullopt).error().kind(),
            ErrorKind::NotFound);
}

TEST_F(ThemePictures, SaveThemeNormalisesAndKeepsTheStoredPictures) {
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Icon, source("a.png", kPng)));
  const Images stored = load().theme.images;
  Theme look;
  look.background = Background::Gradient;
  look.colors = {"#112233", "#445566", "#778899", "#aabbcc", "#ddeeff"};
  look.shade = 500;
  // Picture names in the given look are ignored: the stored icon stays and the banner stays unset.
  look.images.icon = "other.png";
  look.images.banner = "sneaky.png";
  ASSERT_TRUE(save_theme_of(dir_.path(), "pack", look));
  const Theme saved = load().theme;
  EXPECT_EQ(saved.images, stored);
  EXPECT_EQ(saved.background, Background::Gradient);
  // The fifth colour is dropped, and below, shade 500 is brought down to 90.
  EXPECT_EQ(saved.colors.size(), 4u);
  EXPECT_EQ(saved.shade, 90);

  const std::string before = read_text(dir_ / "instances" / "pack" / "instance.json");
  // Five digits make no colour. Unlike the extra colour and the high shade, which are still in
  // this look, this is refused, and nothing is written.
  look.title.color = "#12345";
  EXPECT_EQ(error_to_json(save_theme_of(dir_.path(), "pack", look).error()).dump(),
            R"({"code":"data","detail":"color"})");
  EXPECT_EQ(read_text(dir_ / "instances" / "pack" / "instance.json"), before);
}

TEST_F(ThemePictures, TheStoredShadeStaysUntilTheNextSave) {
  const fs::path file = dir_ / "instances" / "pack" / "instance.json";
  std::string text = read_text(file);
  const auto at = text.find("\"shade\": 35");
  ASSERT_NE(at, std::string::npos);
  // Eleven is the length of the text found, with quotes, colon, space and 35 included. The search
  // relies on 35 being the shade of a fresh record.
  text.replace(at, 11, "\"shade\": 500");
  write_text(file, text);
  // Loading does not limit the value either; that happens in save_theme_of.
  EXPECT_EQ(load().theme.shade, 500);
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Icon, std::nullopt));
  EXPECT_EQ(load().theme.shade, 500);  // setting a picture does not normalise
}

TEST_F(ThemePictures, PickThemeImageAsksForOnePictureAndStoresIt) {
  auto dialogs = std::make_shared<FakeDialogs>();
  vantorel::AppHandle app;
  // Shared with the app, so the test can change the answers and read the notes while the commands
  // use it.
  app.dialogs = dialogs;
  const Launcher launcher = Launcher::open(dir_.path()).value();

  // The choice is still empty, which counts as cancelled: the command succeeds with false, and no
  // theme folder appears.
  auto cancelled = vantorel::commands::pick_theme_image(launcher, "pack", ImageSlot::Banner, app);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->dump(), "false");
  ASSERT_EQ(dialogs->asked_filters.size(), 1u);
  ASSERT_EQ(dialogs->asked_filters[0].size(), 1u);
  EXPECT_EQ(dialogs->asked_filters[0][0].name, "PNG, JPG, WebP, GIF");
  EXPECT_EQ(dialogs->asked_filters[0][0].extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif"}));
  EXPECT_FALSE(dialogs->asked_multiple[0]);
  EXPECT_FALSE(fs::exists(theme_folder()));

  dialogs->choice = {source("pic.gif", kGif)};
  auto picked = vantorel::commands::pick_theme_image(launcher, "pack", ImageSlot::Banner, app);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->dump(), "true");
  EXPECT_TRUE(is_uuid_name(*load().theme.images.banner, "gif"));

  auto cleared = vantorel::commands::clear_theme_image(launcher, "pack", ImageSlot::Banner);
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->is_null());
  EXPECT_FALSE(load().theme.images.banner);

  // The instance is only looked at once a file was chosen.
  make_joined();
  dialogs->choice.clear();
  // Cancelling comes first, so a managed instance gives false here and not an error.
  EXPECT_EQ(vantorel::commands::pick_theme_image(launcher, "pack", ImageSlot::Icon, app)->dump(), "false");
  dialogs->choice = {source("pic.gif", kGif)};
  EXPECT_EQ(vantorel::commands::pick_theme_image(launcher, "pack", ImageSlot::Icon, app).error().kind(),
            ErrorKind::Managed);
}

TEST_F(ThemePictures, PicturesSetAtTheSameTimeAreAllKept) {
  const ImageSlot slots[] = {ImageSlot::Background, ImageSlot::Banner, ImageSlot::Logo, ImageSlot::Icon};
  std::vector<fs::path> sources;
  for (int i = 0; i < 4; ++i) sources.push_back(source("p" + std::to_string(i) + ".png", kPng));
  std::vector<std::thread> setters;
  for (int i = 0; i < 4; ++i) {
    // i is copied because the loop goes on changing it; the slots and paths are complete before
    // the first thread starts, so references to them hold. The four calls change the same record,
    // so unless they take turns, one save could drop the picture name that another just stored.
    setters.emplace_back([&, i] { EXPECT_TRUE(set_theme_image(dir_.path(), "pack", slots[i], sources[i])); });
  }
  for (auto& t : setters) t.join();
  Images images = load().theme.images;
  for (const ImageSlot slot : slots) EXPECT_TRUE(image_of(images, slot)) << image_slot_word(slot);
  EXPECT_EQ(stored_files().size(), 4u);
}

// What interrupted picture changes leave: a written picture that the record
// never came to name, and a picture still being written.
TEST_F(ThemePictures, StartUpRemovesThePicturesNoRecordNames) {
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Icon, source("a.png", kPng)));
  ASSERT_TRUE(set_theme_image(dir_.path(), "pack", ImageSlot::Banner, source("b.gif", kGif)));
  const Images named = load().theme.images;
  // Has the length of a stored name, but the character at index 12 is c and not 4, so is_uuid_name
  // would refuse it. The sweep removes it all the same, as no slot names it.
  const std::string orphan = "0123456789abcdef0123456789abcdef.png";
  write_text(theme_folder() / orphan, kPng);
  write_text(theme_folder() / (orphan + ".part"), kPng.substr(0, 5));
  // Another instance's look and a joined instance's pictures are kept the same way.
  Instance other;
  other.id = "other";
  other.name = "Other";
  other.minecraft = "1.20.1";
  // A plain name is kept as long as the record has it; the shape of the name does not matter.
  other.theme.images.logo = "logo.webp";
  ASSERT_TRUE(save_instance(dir_.path(), other));
  write_text(dir_ / "instances/other/theme/logo.webp", kWebp);
  write_text(dir_ / "instances/other/theme/left.jpg.part", kJpg);
  // Nothing outside the theme folders is touched.
  write_text(dir_ / "instances/pack/minecraft/icon.png", kPng);
  // This folder has no instance.json, so nothing tells which pictures are in use, and the sweep
  // leaves it alone.
  write_text(dir_ / "instances/broken/theme/any.png", kPng);

  remove_unnamed_theme_pictures(dir_.path());
  std::vector<std::string> files = stored_files();
  // Both lists are sorted, since neither the random names nor the folder listing come in a fixed
  // order.
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {*named.icon, *named.banner};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  EXPECT_EQ(load().theme.images, named);
  EXPECT_TRUE(fs::exists(dir_ / "instances/other/theme/logo.webp"));
  EXPECT_FALSE(fs::exists(dir_ / "instances/other/theme/left.jpg.part"));
  EXPECT_TRUE(fs::exists(dir_ / "instances/pack/minecraft/icon.png"));
  EXPECT_TRUE(fs::exists(dir_ / "instances/broken/theme/any.png"));
}
