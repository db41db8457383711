// The real program driven as a user drives it, with its outside services on
// loopback: the first run's welcome, and a new instance made through the
// version dialog and installed with its progress on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/net/download_support.h"
#include "tests/window/page_session.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// Every outside service at the fixture server; no sign-in client and no cloud.
std::filesystem::path services_file(const std::filesystem::path& home, const FixtureServer& server) {
  json endpoints = json::object();
  for (const char* key : {"microsoftLogin", "xboxUser", "xsts", "gameServices", "vendorMeta", "vendorData",
                          "libraries", "assets", "textures", "mojangApi", "fabricMeta", "quiltMeta", "forgeMaven",
                          "forgeFiles", "neoforgeMaven", "modrinth", "modrinthCdn", "github", "githubRaw", "gitlab"}) {
    endpoints[key] = server.base();
  }
  const auto file = home / "services.json";
  write_text(file, json{{"endpoints", endpoints}, {"config", {{"microsoftClientId", ""}, {"cloudUrl", ""}}}}.dump());
  return file;
}

// Runs a script in the page until it answers something other than null, for
// at most `seconds`; answers the last value.
json wait_for(WebDriverSession& session, const std::string& script, int seconds = 20) {
  json value;
  for (int i = 0; i < seconds * 10; ++i) {
    value = session.execute(script);
    if (!value.is_null() && !(value.is_object() && value.contains("error"))) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return value;
}

}  // namespace

TEST(EndToEndTest, TheFirstRunWelcomesChoosesTheLanguageAndStoresIt) {
  TempDir home;
  FixtureServer server;
  const auto data = home / "data";
  auto session = start_page(home.path(), data, {"--test-services", services_file(home.path(), server).string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");
  EXPECT_EQ(session->execute("return [document.querySelectorAll('.welcome').length, document.querySelector('.shell').inert]"),
            json::parse("[1,true]"));
  save_screenshot(*session, "e2e-welcome-language");
  ASSERT_TRUE(session->click(".welcome [data-action=language][data-kind=es]"));
  EXPECT_EQ(wait_for(*session, "const h = document.querySelector('.welcome h1').textContent;"
                               "return document.documentElement.lang === 'es' && h !== 'Choose your language' ? h : null"),
            "Elige tu idioma");
  ASSERT_TRUE(session->click(".welcome [data-action=welcome-step][data-step=account]"));
  // Sign-in is not configured here: the notice, and exploring as the main button.
  EXPECT_EQ(wait_for(*session, "return document.querySelector('.welcome .notice')?.textContent ?? null"),
            "El inicio de sesión todavía no está activado en esta versión.");
  save_screenshot(*session, "e2e-welcome-account");
  EXPECT_EQ(json::parse(read_text(data / "settings.json"))["language"], "es");
  ASSERT_TRUE(session->click(".welcome .button.primary[data-action=welcome-done]"));
  EXPECT_EQ(wait_for(*session, "return document.querySelector('.welcome') ? null : document.querySelector('#view h1')?.textContent"),
            "Escribe tu código");
  EXPECT_EQ(json::parse(read_text(data / "settings.json"))["welcomed"], true);
  save_screenshot(*session, "e2e-code-page");
}

TEST(EndToEndTest, ANewVanillaInstanceInstallsWithItsProgressOnScreen) {
  TempDir home;
  FixtureServer server;
  FakeGame game(server);
  // A client big enough that its download is seen under way: the server
  // pauses after the first quarter.
  game.client_jar = body_for(1, 4'000'000);
  game.version["downloads"]["client"]["sha1"] = digest_of(game.client_jar);
  game.version["downloads"]["client"]["size"] = game.client_jar.size();
  game.publish();
  Answer slow = Answer::ok(game.client_jar);
  slow.pause_after = 1'000'000;
  slow.pause = std::chrono::milliseconds(2500);
  server.on("/client.jar", slow);

  const auto data = home / "data";
  write_text(data / "settings.json", R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
  auto session = start_page(home.path(), data, {"--test-services", services_file(home.path(), server).string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");

  ASSERT_TRUE(session->click("[data-action=new-instance]"));
  // The version list arrives from the fixture manifest; its newest release is chosen.
  EXPECT_EQ(wait_for(*session, "const s = document.querySelector('#dialog select[name=version]');"
                               "return s && !s.disabled ? s.value : null"),
            kGameVersion);
  save_screenshot(*session, "e2e-new-instance");
  // Every text and fill the job bar shows, as it changes.
  session->execute(
      "window.seen = { texts: [], ratios: [] };"
      "new MutationObserver(() => { for (const bar of document.querySelectorAll('.job')) {"
      " const text = bar.querySelector('.job-text')?.textContent; if (text && seen.texts.at(-1) !== text) seen.texts.push(text);"
      " const ratio = Number(bar.querySelector('.track i')?.style.getPropertyValue('--ratio'));"
      " if (seen.ratios.at(-1) !== ratio) seen.ratios.push(ratio); } })"
      ".observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });"
      "const name = document.querySelector('#dialog input[name=name]'); name.value = 'My <b>world</b>'; return null;");
  ASSERT_TRUE(session->click("#dialog button[name=create]"));
  EXPECT_EQ(wait_for(*session, "const bar = document.querySelector('.instance-head .job');"
                               "return bar && /MB/.test(bar.textContent) ? true : null"),
            true);
  save_screenshot(*session, "e2e-installing");
  const auto ended = wait_for(*session,
                              "return document.querySelector('.instance-head [data-action=play]') ?"
                              " { toasts: [...document.querySelectorAll('#toasts p')].map(p => p.textContent), seen,"
                              "   title: document.querySelector('.instance-head h1').textContent } : null",
                              30);
  ASSERT_TRUE(ended.is_object()) << ended.dump();
  EXPECT_EQ(ended["title"], "My <b>world</b>");
  EXPECT_EQ(ended["toasts"], json::array({"“My <b>world</b>” is ready to play."}));
  std::set<std::string> texts;
  for (const auto& text : ended["seen"]["texts"]) texts.insert(text.get<std::string>());
  EXPECT_GE(texts.size(), 2u) << ended["seen"].dump();
  bool under_way = false;
  for (const auto& ratio : ended["seen"]["ratios"]) under_way = under_way || (ratio > 0.0 && ratio < 1.0);
  EXPECT_TRUE(under_way) << ended["seen"].dump();
  save_screenshot(*session, "e2e-installed");
  // The record on disk says so too.
  bool installed = false;
  for (const auto& entry : std::filesystem::directory_iterator(data / "instances")) {
    installed = json::parse(read_text(entry.path() / "instance.json")).value("installed", false);
  }
  EXPECT_TRUE(installed);
}
