// The real window driven through WebKitWebDriver: the page's start-up, the
// command channel and what the page draws.
#include <gtest/gtest.h>

#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"
#include "tests/window/page_fixture.h"

using namespace vantorel_test;
using nlohmann::json;

// Three moments must come in order: the page starts hidden, the bootstrap answer arrives, the
// window becomes visible. Both later marks are asserted to exist first, since comparing a missing
// one would prove nothing.
TEST_F(PageTest, WindowAppearsOnlyAfterThePagesStartUp) {
  EXPECT_GE(mark("vantorel:start:hidden"), 0) << "the page began in a window that was already shown";
  const double answered = mark("vantorel:bootstrap");
  const double visible = mark("vantorel:visibility:visible");
  ASSERT_GE(answered, 0);
  ASSERT_GE(visible, 0);
  EXPECT_LT(answered, visible);
  EXPECT_EQ(session_->execute("return document.visibilityState"), "visible");
  EXPECT_EQ(session_->execute("return location.href"), "vantorel://localhost/index.html");
}

TEST_F(PageTest, BootstrapAnswerReachedThePage) {
  // Importing the module again gives the instance the page already loaded, so this reads the live
  // state that start-up filled, not a fresh copy.
  const auto state = session_->execute(
      "const { state } = await import('/js/state.js');"
      "return { version: state.version, instances: state.instances, accounts: state.accounts,"
      "         memory: state.memory.min, settings: state.settings };");
  EXPECT_EQ(state["version"], "0.1.6");
  EXPECT_EQ(state["instances"], json::array());
  EXPECT_EQ(state["accounts"], json::parse(R"({"active":null,"list":[]})"));
  EXPECT_EQ(state["memory"], 1024);
  EXPECT_EQ(state["settings"]["welcomed"], false);
  // The shell was drawn: the three window buttons stand in the title bar.
  EXPECT_EQ(session_->execute("return document.querySelectorAll('#window-buttons button').length"), 3);
}

TEST_F(PageTest, FrameworkRefusalsArePlainTexts) {
  EXPECT_EQ(session_->execute(call("x", "{}")), json::parse(R"({"rejected":"Command x not found"})"));
  const auto bad = session_->execute(call("save_settings", "{ settings: 5 }"));
  // A refusal by the framework arrives as a bare string, whereas the program's own errors are
  // objects with a code and a detail, as the next test expects.
  ASSERT_TRUE(bad["rejected"].is_string()) << bad.dump();
  EXPECT_TRUE(
      bad["rejected"].get<std::string>().starts_with("invalid args `settings` for command `save_settings`: "
                                                     "invalid type: integer `5`, expected struct Settings"))
      << bad.dump();
}

TEST_F(PageTest, ErrorsReachThePageAsCodeAndDetail) {
  // The file is damaged while the program runs, so this bootstrap fails only if settings are read
  // from disk again. The save must then succeed over the damaged file, and the last bootstrap must
  // return exactly what the save answered.
  write_text(data() / "settings.json", "{ damaged");
  const auto failed = session_->execute(call("bootstrap", "{}"));
  ASSERT_TRUE(failed["rejected"].is_object()) << failed.dump();
  EXPECT_EQ(failed["rejected"]["code"], "data");
  EXPECT_TRUE(failed["rejected"]["detail"].is_string());
  const auto saved = session_->execute(call("save_settings", "{ settings: { welcomed: true } }"));
  EXPECT_EQ(saved["ok"]["welcomed"], true) << saved.dump();
  EXPECT_EQ(session_->execute(call("bootstrap", "{}"))["ok"]["settings"], saved["ok"]);
}

TEST_F(PageTest, PageNeverLeavesItsOrigin) {
  // Setting the address starts a navigation without throwing, so the proof is the unchanged
  // location read afterwards.
  session_->execute("location.href = 'http://127.0.0.1:9/'; return null;");
  EXPECT_EQ(session_->execute("return window.open('vantorel://localhost/index.html') === null"), true);
  EXPECT_EQ(session_->execute("return location.href"), "vantorel://localhost/index.html");
  // The page's own pictures load; a picture that does not exist does not.
  const std::string load =
      "return new Promise(r => { const i = new Image(); i.onload = () => r('load');"
      " i.onerror = () => r('error'); i.src = SRC; });";
  // Each call works on its own copy of the script and swaps the SRC mark for the address. Dumping
  // it as JSON adds the quotes and escapes that a JavaScript string needs.
  auto image = [&](const std::string& src) {
    std::string script = load;
    script.replace(script.find("SRC"), 3, json(src).dump());
    return session_->execute(script);
  };
  EXPECT_EQ(image("logo-small.svg"), "load");
  EXPECT_EQ(image("capture://localhost/full/a/b.png"), "error");
}

TEST_F(PageTest, PageRendersInTheWindow) {
  const std::string png = save_screenshot(*session_, "window-main");
  ASSERT_GT(png.size(), 8u);
  // Every PNG begins with these eight bytes, and the size check before it makes sure that
  // something follows them.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

namespace {

// An instance in a folder of the old naming, with one screenshot.
class PicturesTest : public PageTest {
 protected:
  // The old folder name must be on disk before the page lists instances, because the first test
  // expects the rename to be finished by then.
  void prepare() override {
    save_sample_instance(data(), "my-world-0a1b2c3d", "My World");
    write_png(data() / "instances/my-world-0a1b2c3d/minecraft/screenshots/a.png", 320, 180);
  }
  // The page shows pictures as images: its content-security policy lets no
  // script fetch them.
  json show(const std::string& kind, const std::string& album, const std::string& file) {
    // The answer is the picture's natural size, or "error" if it doesn't load, so one comparison
    // covers both outcomes.
    return session_->execute(
        "const { captureUrl } = await import('/js/api.js');"
        "return await new Promise(r => { const i = new Image();"
        " i.onload = () => r({ width: i.naturalWidth, height: i.naturalHeight }); i.onerror = () => "
        "r('error');"
        " i.src = captureUrl(" +
        json(kind).dump() + ", " + json(album).dump() + ", " + json(file).dump() + "); });");
  }
};

}  // namespace

TEST_F(PicturesTest, OldFoldersAreRenamedBeforeThePageListsInstances) {
  const auto state =
      session_->execute("const { state } = await import('/js/state.js'); return state.instances;");
  ASSERT_EQ(state.size(), 1u) << state.dump();
  // The id is now the instance's name, and it matches the new folder, into which the screenshot
  // moved too.
  EXPECT_EQ(state[0]["id"], "My World");
  EXPECT_TRUE(std::filesystem::exists(data() / "instances/My World/minecraft/screenshots/a.png"));
  EXPECT_FALSE(std::filesystem::exists(data() / "instances/my-world-0a1b2c3d"));
}

TEST_F(PicturesTest, ThePageShowsScreenshotsAndThumbnailsThroughTheCaptureScheme) {
  // The full picture keeps its 320 by 180, while the small one comes as 640 by 360, so a smaller
  // source is scaled up to twice its size. The JPEG on disk is looked at only after the small
  // picture was requested.
  EXPECT_EQ(show("full", "My World", "a.png"), json::parse(R"({"width":320,"height":180})"));
  EXPECT_EQ(show("small", "My World", "a.png"), json::parse(R"({"width":640,"height":360})"));
  EXPECT_EQ(inspect_picture(data() / "cache/thumbnails/My World/a.png.jpg").format, "jpeg");
  EXPECT_EQ(show("full", "My World", "b.png"), "error");
  EXPECT_EQ(show("theme", "My World", "missing.png"), "error");
}

namespace {

// Shared by the set-up and the checks, so that both name the same folders.
const std::string kLeftDigits = "00112233445566778899aabbccddeeff";

// What a killed deletion and a killed creation leave, beside a folder the
// launcher did not make.
class LeftoversTest : public PageTest {
 protected:
  // The "gone" folder holds a complete instance, so only its name marks it as deleted. The "new"
  // one has just an empty minecraft folder, and Stray has a file but no saved instance.
  void prepare() override {
    save_sample_instance(data(), ".vantorel!gone-" + kLeftDigits, "Gone");
    std::filesystem::create_directories(data() / ("instances/.vantorel!new-" + kLeftDigits) / "minecraft");
    write_text(data() / "instances/Stray/minecraft/options.txt", "kept");
  }
};

}  // namespace

TEST_F(LeftoversTest, StartUpClearsInterruptedChangesAndNothingElse) {
  const auto state =
      session_->execute("const { state } = await import('/js/state.js'); return state.instances;");
  EXPECT_TRUE(state.empty()) << state.dump();
  // The clearing may still be running when the page is ready, so the check repeats for up to 15
  // seconds. Stray is read only afterwards, when a clearing that went too far would show.
  EXPECT_TRUE(eventually(
      [&] {
        return !std::filesystem::exists(data() / ("instances/.vantorel!gone-" + kLeftDigits)) &&
               !std::filesystem::exists(data() / ("instances/.vantorel!new-" + kLeftDigits));
      },
      std::chrono::seconds(15)));
  EXPECT_EQ(read_text(data() / "instances/Stray/minecraft/options.txt"), "kept");
}
