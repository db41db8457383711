// The real program driven as a user drives it, with its outside services on
// loopback: the first run's welcome, and a new instance made through the
// version dialog and installed with its progress on screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <set>

#include "core/accounts/account_store.h"
#include "core/accounts/keyring_vault.h"
#include "core/accounts/vault.h"
#include "core/instances/instance_store.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/accounts/services_fixture.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/launch/fixture_game.h"
#include "tests/unit/net/download_support.h"
#include "tests/window/end_to_end_support.h"
#include "tests/window/page_session.h"
#include "tests/window/services_file.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// The mod repository on loopback, from its real replies: Chunky's version
// list for Fabric 1.21.1 (which requires the Fabric API) and the Fabric API
// project, their files served here. The repository keeps no search or Fabric API version list for
// that game version, so those are written in the same shape, and the files'
// digests are those of the bytes served here.
struct Repository {
  // Prepares the replies first and registers them afterwards. The order matters: serve rewrites
  // the digests, size and address of a version, and only then are the lists dumped into answers,
  // so the program is told about the bytes it will really receive.
  explicit Repository(FixtureServer& server) {
    json chunky_versions =
        json::parse(read_text(real_fixture("modrinth-api/project-chunky-versions-fabric-1.21.1.json")));
    json fabric_api = json::parse(read_text(real_fixture("modrinth-api/project-fabric-api.json")));
    // Without an icon address in the reply, the page is not sent outside loopback for a picture.
    fabric_api["icon_url"] = nullptr;
    const json chunky = {{"id", "fALzjamp"},
                         {"title", "Chunky"},
                         {"project_type", "mod"},
                         {"icon_url", nullptr},
                         {"description", "Pre-generates chunks, quickly and efficiently"},
                         {"downloads", 4'000'000}};
    // The Fabric API's version starts as a copy of Chunky's first one and so keeps whatever is not
    // overwritten below. Its dependencies have to be emptied, because the copied list would make
    // the Fabric API require itself.
    json api_versions = json::array({chunky_versions[0]});
    // A reference into the array, so the edits here and in serve are part of api_versions when it
    // is dumped.
    auto& api_version = api_versions[0];
    api_version["id"] = "FaBr1c01";
    api_version["project_id"] = "P7dR8mSH";
    api_version["name"] = api_version["version_number"] = "0.116.7+1.21.1";
    api_version["dependencies"] = json::array();
    api_version["files"][0]["url"] =
        "https://cdn.modrinth.com/data/P7dR8mSH/versions/FaBr1c01/fabric-api-0.116.7+1.21.1.jar";
    api_version["files"][0]["filename"] = "fabric-api-0.116.7+1.21.1.jar";
    const auto serve = [&](json& version, const std::string& title) {
      auto& file = version["files"][0];
      // The jar is a small zip holding only a fabric.mod.json. The title is in it, so the two mods
      // get different bytes and different digests.
      const std::string body = zip_bytes({{"fabric.mod.json", json{{"id", title}, {"version", "1"}}.dump()}});
      // 128 is the length of a sha512 in hex digits; the call without a length gives the sha1.
      file["hashes"] = {{"sha512", digest_of(body, 128)}, {"sha1", digest_of(body)}};
      file["size"] = body.size();
      // Content downloads take the address as the reply gives it.
      const std::string url = file["url"];
      // Keeps the address from "/data/" on and drops the host. For the Fabric API that leaves
      // /data/P7dR8mSH/versions/FaBr1c01/fabric-api-0.116.7+1.21.1.jar, which is both the path
      // served here and the end of the new address.
      const std::string path = url.substr(url.find("/data/"));
      file["url"] = server.url(path);
      server.on(path, Answer::ok(body));
    };
    // Only the first entry of Chunky's list is pointed at this server, so the content test counts
    // on the program choosing that one.
    serve(chunky_versions[0], "chunky");
    serve(api_version, "fabric-api");
    server.on("/v2/project/fALzjamp/version", Answer::json(chunky_versions.dump()));
    server.on("/v2/project/P7dR8mSH/version", Answer::json(api_versions.dump()));
    const json projects = {{"fALzjamp", chunky}, {"P7dR8mSH", fabric_api}};
    // Looks for each id as plain text in the raw query, so the id list need not be parsed, and a
    // request naming one project gets just that one. The projects are captured by copy because the
    // handler runs after this constructor has returned.
    server.handle("/v2/projects", [projects](const LoggedRequest& request) {
      json answer = json::array();
      for (const auto& [id, project] : projects.items()) {
        if (request.query.find(id) != std::string::npos) answer.push_back(project);
      }
      return Answer::json(answer.dump());
    });
    const auto hit = [](const json& project, const std::string& author) {
      return json{{"project_id", project["id"]},           {"title", project["title"]},
                  {"description", project["description"]}, {"author", author},
                  {"downloads", project["downloads"]},     {"icon_url", nullptr}};
    };
    // The hits are fixed, whatever is searched for, and stand in the order the content test
    // expects on the page: Chunky, then the Fabric API.
    server.on("/v2/search", Answer::json(json{
                                {"hits", {hit(chunky, "pop4959"), hit(fabric_api, "modmuss50")}},
                                {"offset", 0},
                                {"limit", 20},
                                {"total_hits",
                                 2}}.dump()));
  }
};

// The program on a data folder of a creator in English, its services at the
// fixture server.
std::unique_ptr<WebDriverSession> start_as_creator(const TempDir& home, const FixtureServer& server,
                                                   bool sign_in = false) {
  // Written before the program starts, so that its first page is already past the welcome and
  // offers the creator's actions.
  write_text(home / "data/settings.json",
             R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
  return start_page(home.path(), home / "data",
                    {"--test-services", services_file(home.path(), server, sign_in).string()});
}

}  // namespace

// Takes an empty data folder through the welcome's steps to the code page. The settings file is
// read back along the way: the language has to be stored before the welcome is finished, and the
// welcomed mark after it.
TEST(EndToEndTest, TheFirstRunWelcomesChoosesTheLanguageAndStoresIt) {
  // Locals are destroyed in reverse order, so the session goes first, while the server and the
  // folder it works with still exist.
  TempDir home;
  FixtureServer server;
  const auto data = home / "data";
  auto session =
      start_page(home.path(), data, {"--test-services", services_file(home.path(), server).string()});
  // Ends the test when there is no session, since the lines below dereference it, and puts the
  // WebDriver log in the message.
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");
  // An inert shell takes no clicks or focus, so the page behind the welcome cannot be used until
  // it is done.
  EXPECT_EQ(
      session->execute(
          "return [document.querySelectorAll('.welcome').length, document.querySelector('.shell').inert]"),
      json::parse("[1,true]"));
  save_screenshot(*session, "e2e-welcome-language");
  ASSERT_TRUE(session->click(".welcome [data-action=language][data-kind=es]"));
  // Both the lang attribute and the heading must have changed. Until then the script answers null
  // and wait_for asks again, so a half-translated page is not compared.
  EXPECT_EQ(
      wait_for(*session,
               "const h = document.querySelector('.welcome h1').textContent;"
               "return document.documentElement.lang === 'es' && h !== 'Choose your language' ? h : null"),
      "Elige tu idioma");
  ASSERT_TRUE(session->click(".welcome [data-action=welcome-step][data-step=account]"));
  // Sign-in is not configured here: the notice, and exploring as the main button.
  EXPECT_EQ(wait_for(*session, "return document.querySelector('.welcome .notice')?.textContent ?? null"),
            "El inicio de sesión todavía no está activado en esta versión.");
  save_screenshot(*session, "e2e-welcome-account");
  EXPECT_EQ(json::parse(read_text(data / "settings.json"))["language"], "es");
  ASSERT_TRUE(session->click(".welcome .button.primary[data-action=welcome-done]"));
  // Answers null while the welcome is still up, so the heading compared is the one of the page
  // that follows it.
  EXPECT_EQ(wait_for(*session,
                     "return document.querySelector('.welcome') ? null : document.querySelector('#view "
                     "h1')?.textContent"),
            "Escribe tu código");
  EXPECT_EQ(json::parse(read_text(data / "settings.json"))["welcomed"], true);
  save_screenshot(*session, "e2e-code-page");
}

// Makes an instance through the version dialog and checks the progress as well as the result. The
// page records the job bar's changes itself, because polls a tenth of a second apart could miss a
// short-lived text.
TEST(EndToEndTest, ANewVanillaInstanceInstallsWithItsProgressOnScreen) {
  TempDir home;
  FixtureServer server;
  FakeGame game(server);
  // A client big enough that its download is seen under way: the server
  // pauses after the first quarter.
  game.client_jar = body_for(1, 4'000'000);
  // The version has to describe the replaced jar, so both fields are computed from it before
  // publish.
  game.version["downloads"]["client"]["sha1"] = digest_of(game.client_jar);
  game.version["downloads"]["client"]["size"] = game.client_jar.size();
  game.publish();
  Answer slow = Answer::ok(game.client_jar);
  slow.pause_after = 1'000'000;
  // The pause lasts about 25 polls of wait_for, which gives the check for "MB" below time to find
  // the bar while the download stands still.
  slow.pause = std::chrono::milliseconds(2500);
  server.on("/client.jar", slow);

  const auto data = home / "data";
  auto session = start_as_creator(home, server);
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");

  ASSERT_TRUE(session->click("[data-action=new-instance]"));
  // The version list arrives from the fixture manifest; its newest release is chosen.
  EXPECT_EQ(wait_for(*session,
                     "const s = document.querySelector('#dialog select[name=version]');"
                     "return s && !s.disabled ? s.value : null"),
            kGameVersion);
  save_screenshot(*session, "e2e-new-instance");
  // Every text and fill the job bar shows, as it changes.
  session->execute(
      "window.seen = { texts: [], ratios: [] };"
      "new MutationObserver(() => { for (const bar of document.querySelectorAll('.job')) {"
      " const text = bar.querySelector('.job-text')?.textContent; if (text && seen.texts.at(-1) !== text) "
      "seen.texts.push(text);"
      " const ratio = Number(bar.querySelector('.track i')?.style.getPropertyValue('--ratio'));"
      " if (seen.ratios.at(-1) !== ratio) seen.ratios.push(ratio); } })"
      ".observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });"
      "const name = document.querySelector('#dialog input[name=name]'); name.value = 'My <b>world</b>'; "
      "return null;");
  // The observer above is in place before this click, so the bar's first text is caught too. The
  // name holds markup: had the page inserted it as HTML, the title's textContent would read "My
  // world" and the checks below would fail.
  ASSERT_TRUE(session->click("#dialog button[name=create]"));
  EXPECT_EQ(wait_for(*session,
                     "const bar = document.querySelector('.instance-head .job');"
                     "return bar && /MB/.test(bar.textContent) ? true : null"),
            true);
  save_screenshot(*session, "e2e-installing");
  // The play button marks the end of the install. The toasts, the recorded changes and the title
  // come back from one script, so they all describe the same moment.
  const auto ended =
      wait_for(*session,
               "return document.querySelector('.instance-head [data-action=play]') ?"
               " { toasts: [...document.querySelectorAll('#toasts p')].map(p => p.textContent), seen,"
               "   title: document.querySelector('.instance-head h1').textContent } : null",
               30);
  ASSERT_TRUE(ended.is_object()) << ended.dump();
  EXPECT_EQ(ended["title"], "My <b>world</b>");
  EXPECT_EQ(ended["toasts"], json::array({"“My <b>world</b>” is ready to play."}));
  // A set drops repeats, so two entries mean the bar really showed two different texts.
  std::set<std::string> texts;
  for (const auto& text : ended["seen"]["texts"]) texts.insert(text.get<std::string>());
  EXPECT_GE(texts.size(), 2u) << ended["seen"].dump();
  // One fill strictly between 0 and 1 is enough. A bar that jumped from 0 straight to 1 would
  // leave this false.
  bool under_way = false;
  for (const auto& ratio : ended["seen"]["ratios"]) under_way = under_way || (ratio > 0.0 && ratio < 1.0);
  EXPECT_TRUE(under_way) << ended["seen"].dump();
  save_screenshot(*session, "e2e-installed");
  // The record on disk says so too.
  bool installed = false;
  // The folder's name is left to the program. The data folder started empty, so the one instance
  // made above is the one read here, and a record without the field counts as not installed.
  for (const auto& entry : std::filesystem::directory_iterator(data / "instances")) {
    installed = json::parse(read_text(entry.path() / "instance.json")).value("installed", false);
  }
  EXPECT_TRUE(installed);
}

// Follows one mod from the search to its removal and compares the page with the mods folder on the
// way. The steps build on each other: adding Chunky brings the Fabric API, which must still be
// listed after Chunky is removed.
TEST(EndToEndTest, TheContentTabSearchesAddsAModWithItsDependencySwitchesItOffAndRemovesIt) {
  TempDir home;
  FixtureServer server;
  Repository repository(server);
  const auto data = home / "data";
  // Saved before the program starts, so that it is there on the first page. The id is also the
  // folder name that `mods` below is built from, and the game version and loader are those of
  // Repository's version lists.
  launcher_core::Instance instance;
  instance.id = "fabric";
  instance.name = "Fabric world";
  instance.minecraft = "1.21.1";
  instance.loader = {launcher_core::LoaderKind::Fabric, "0.16.5"};
  instance.created = 1700000000;
  ASSERT_TRUE(launcher_core::save_instance(data, instance));
  auto session = start_as_creator(home, server);
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");
  const auto mods = data / "instances/fabric/minecraft/mods";

  ASSERT_TRUE(session->click(".hero [data-action=go][data-view=instance]"));
  // A Fabric instance without the Fabric API offers it on the mods kind.
  EXPECT_EQ(wait_for(*session, "return document.querySelector('[data-action=add-fabric-api]') ? true : null"),
            true);
  ASSERT_TRUE(session->click("[data-action=open-search]"));
  // A complete script with its own return. Where the list is needed as an expression, substr(7)
  // cuts off the seven characters of "return " so that the rest can follow "const t = ".
  const std::string titles =
      "return [...document.querySelectorAll('.content-tab .list strong')].map(s => s.textContent)";
  EXPECT_EQ(
      wait_for(*session,
               "const t = [...document.querySelectorAll('.content-tab .hit strong')].map(s => s.textContent);"
               "return t.length ? t : null"),
      json::parse(R"(["Chunky","Fabric API"])"));
  save_screenshot(*session, "e2e-content-search");
  ASSERT_TRUE(session->click(".hit [data-action=add-content][data-id=fALzjamp]"));
  // The added hit turns into the added tag; its dependency came with it.
  EXPECT_EQ(wait_for(*session,
                     "const tag = document.querySelector('.hit .tag');"
                     "return tag ? tag.closest('.hit').querySelector('strong').textContent : null"),
            "Chunky");
  EXPECT_TRUE(std::filesystem::exists(mods / "Chunky-1.4.16.jar"));
  EXPECT_TRUE(std::filesystem::exists(mods / "fabric-api-0.116.7+1.21.1.jar"));
  ASSERT_TRUE(session->click("[data-action=close-search]"));
  EXPECT_EQ(wait_for(*session, "const t = " + titles.substr(7) + "; return t.length === 2 ? t : null"),
            json::parse(R"(["Chunky","Fabric API"])"));
  // The offer that was on the page at the start must be gone, now that the Fabric API came in as a
  // dependency.
  EXPECT_EQ(session->execute("return document.querySelectorAll('[data-action=add-fabric-api]').length"), 0);
  save_screenshot(*session, "e2e-content-added");
  // Switched off: drawn faded, its file renamed; then removed.
  ASSERT_TRUE(session->click(".item .switch"));
  EXPECT_EQ(wait_for(*session, "return document.querySelector('.item.off strong')?.textContent ?? null"),
            "Chunky");
  // With the suffix the name no longer ends in .jar, which is what the Fabric loader looks for in
  // the mods folder.
  EXPECT_TRUE(std::filesystem::exists(mods / "Chunky-1.4.16.jar.disabled"));
  save_screenshot(*session, "e2e-content-switched-off");
  ASSERT_TRUE(session->click(".item.off [data-action=remove-content]"));
  EXPECT_EQ(wait_for(*session, "const t = " + titles.substr(7) + "; return t.length === 1 ? t : null"),
            json::parse(R"(["Fabric API"])"));
  // The removal has to find the file under its changed name, not the one it was downloaded as.
  EXPECT_FALSE(std::filesystem::exists(mods / "Chunky-1.4.16.jar.disabled"));
  EXPECT_EQ(session->execute(
                "return [...document.querySelectorAll('#toasts .toast.error p')].map(p => p.textContent)"),
            json::array());
}

// Builds a pack file from a real index, imports it and waits for the install that follows without
// another click. The page's texts, the files on disk and the stored record are then checked
// against the pack.
TEST(EndToEndTest, AModrinthPackImportsIntoANewInstanceThatThenInstalls) {
  TempDir home;
  FixtureServer server;
  FakeGame game(server);
  game.publish();
  // A real pack index, moved to the fixture game version, its files served
  // here with digests of the bytes served.
  json index = json::parse(read_text(real_fixture("modrinth/128mbpack-fabric-1.20.2.modrinth.index.json")));
  // The pack asks for the game version that FakeGame publishes. The loader version has to be the
  // same in three places: here, in the served profile and in the loader list below.
  index["dependencies"] = {{"minecraft", kGameVersion}, {"fabric-loader", "0.14.24"}};
  serve_fabric_profile(server, "0.14.24");
  // The loader's meta service lists its real 0.14.24 entry for the game version.
  for (const auto& entry : json::parse(read_text(real_fixture("fabric/meta-v2-versions-loader.json")))) {
    // Out of the real listing only this entry is served, wrapped in an array of objects with a
    // "loader" key and under the address of the fixture's game version.
    if (entry["version"] == "0.14.24") {
      server.on("/v2/versions/loader/" + std::string(kGameVersion),
                Answer::json(json::array({{{"loader", entry}}}).dump()));
    }
  }
  std::vector<std::string> mods;
  // Edits the index in place, so the loop has to finish before the index is dumped into the pack.
  // Each body is made from the file's path, which gives different paths different digests.
  for (auto& file : index["files"]) {
    const std::string url = file["downloads"][0];
    const std::string body = "bytes of " + file["path"].get<std::string>();
    file["hashes"] = {{"sha1", digest_of(body)}, {"sha512", digest_of(body, 128)}};
    file["fileSize"] = body.size();
    // The server matches the decoded path; one address writes "+" as %2B.
    std::string path = url.substr(url.find("/data/"));
    // Searches again from the start after each replacement until none is left: "a%2B1%2B2.jar"
    // becomes "a+1+2.jar". Only the served path changes; the address in the index keeps its form.
    for (std::size_t at; (at = path.find("%2B")) != std::string::npos;) path.replace(at, 3, "+");
    server.on(path, Answer::ok(body));
    mods.push_back(file["path"]);
  }
  const auto pack = home / "The 128MB Pack.mrpack";
  // Files under overrides/ are copied into the game folder without that prefix, so this one is
  // expected as config/options.txt below.
  write_text(pack,
             zip_bytes({{"modrinth.index.json", index.dump()}, {"overrides/config/options.txt", "fov:90"}}));

  const auto data = home / "data";
  auto session = start_as_creator(home, server);
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");
  // What a pack dropped on the library does.
  session->execute("import('/js/actions.js').then(({ importFrom }) => importFrom(" +
                   json(pack.string()).dump() + ")); return null;");
  // Also stops at a text that tells of a failure, so a failed import shows up in the comparison of
  // the texts right away instead of after the full 40 seconds.
  const auto ended = wait_for(
      *session,
      "const texts = [...document.querySelectorAll('#toasts p')].map(p => p.textContent);"
      "return texts.some(t => t.includes('ready to play')) || texts.some(t => /wrong|could not/i.test(t))"
      " ? { texts, title: document.querySelector('.instance-head h1')?.textContent ?? null } : null",
      40);
  ASSERT_TRUE(ended.is_object()) << ended.dump();
  EXPECT_EQ(ended["texts"],
            json::parse(R"(["“The 128MB Pack” was imported.","“The 128MB Pack” is ready to play."])"));
  EXPECT_EQ(ended["title"], "The 128MB Pack");
  save_screenshot(*session, "e2e-imported");
  const auto game_dir = data / "instances/The 128MB Pack/minecraft";
  // The index gives each path relative to the game folder, so it can be appended as it stands.
  for (const auto& mod : mods) EXPECT_TRUE(std::filesystem::exists(game_dir / mod)) << mod;
  EXPECT_EQ(read_text(game_dir / "config/options.txt"), "fov:90");
  const auto record = json::parse(read_text(data / "instances/The 128MB Pack/instance.json"));
  EXPECT_EQ(record["loader"]["kind"], "fabric");
  EXPECT_EQ(record["installed"], true);
}

// Needs the desktop keyring of the test session (scripts/test.sh starts one):
// the account's game token is kept there, as a sign-in leaves it.
TEST(EndToEndTest, PlayInstallsWhatIsMissingAndStartsTheGameWhileTheBarSaysSo) {
  // Everything that playing needs is set up before the program starts: a game that can run, an
  // account with its token in the keyring, and an instance that is not installed yet. The page
  // then installs it and, after a second click, starts it.
  TempDir home;
  FixtureServer server;
  FakeGame game(server);
  make_playable(game);

  const auto data = home / "data";
  // The same id has to appear in the profile reply, the account list and the keyring entry,
  // because it is what ties the three together.
  const std::string account = "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10";
  // The game services confirm the profile behind the stored token.
  server.on("/minecraft/profile",
            Answer::json(
                json{{"id", account}, {"name", "Steve"}, {"skins", json::array()}, {"capes", json::array()}}
                    .dump()));
  ASSERT_TRUE(launcher_core::save_accounts(data, {account, {{account, "Steve", std::nullopt}}}));
  auto vault = launcher_core::keyring_vault();
  // The expiry lies 3600 seconds ahead of the clock, so the token is still valid for the whole
  // test.
  const auto stored = launcher_core::store_secret(
      *vault, account, {"refresh", "game-token", static_cast<std::uint64_t>(::time(nullptr)) + 3600});
  ASSERT_TRUE(stored) << "the test session has no usable keyring: " << stored.error().message();
  save_test_instance(data, "alpha");
  auto session = start_as_creator(home, server, true);
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");

  // Set up before the first click and kept across both jobs. A text is added only when it differs
  // from the last one, so `seen` is the sequence of steps; "Opening Minecraft…" may be gone again
  // before a poll could read it.
  session->execute(
      "window.seen = [];"
      "new MutationObserver(() => { const text = document.querySelector('.hero .job-text')?.textContent;"
      " if (text && seen.at(-1) !== text) seen.push(text); })"
      ".observe(document.body, { subtree: true, childList: true, characterData: true }); return null;");
  ASSERT_TRUE(session->click(".hero [data-action=install]"));
  // Play takes the place of install when the job is done, so waiting for it keeps the next click
  // from coming too early.
  EXPECT_EQ(wait_for(*session, "return document.querySelector('.hero [data-action=play]') ? true : null"),
            true);
  ASSERT_TRUE(session->click(".hero [data-action=play]"));
  // The bar stays until the game shows its window, then the play button is back.
  const auto ended =
      wait_for(*session,
               "return !document.querySelector('.hero .job') && seen.includes('Opening Minecraft…') ?"
               " { seen, errors: [...document.querySelectorAll('#toasts .error p')].map(p => p.textContent),"
               "   play: !!document.querySelector('.hero [data-action=play]') } : null",
               40);
  // The game's pid goes to the reaper before the next ASSERT, because a failed ASSERT returns from
  // the test and would skip this step.
  GameReaper reaper;
  const auto record = json::parse(read_text(data / "instances/alpha/instance.json"));
  // Asks contains first, since reading a missing key of a const json object is undefined; a record
  // without a numeric process adds nothing.
  if (record.contains("process") && record["process"].is_number()) reaper.add(record["process"].get<pid_t>());
  ASSERT_TRUE(ended.is_object()) << session
                                        ->execute(
                                            "return { seen, toasts: [...document.querySelectorAll('#toasts "
                                            ".toast')].map(t => t.textContent.trim()),"
                                            " hero: document.querySelector('.hero')?.textContent.trim() }")
                                        .dump();
  EXPECT_EQ(ended["errors"], json::array());
  EXPECT_EQ(ended["play"], true);
  EXPECT_TRUE(std::filesystem::exists(data / "instances/alpha/minecraft/seen.txt")) << "the game ran";
  save_screenshot(*session, "e2e-played");
  // The keyring is not part of the temporary home, so the entry has to be removed here or it would
  // stay for later tests of the session.
  EXPECT_TRUE(vault->remove(account));
}

// Needs the desktop keyring of the test session, where the tokens are kept.
TEST(EndToEndTest, TheWelcomeSignsInThroughTheSignInServices) {
  // The sign-in leaves the page and comes back. The program opens the sign-in address in the
  // desktop's browser, here the script from install_browser; that follows the redirect of
  // answer_sign_in_page to the program's own address with the code and state, and the services
  // fixture answers the requests after that. Both helpers must therefore run before the click on
  // sign-in.
  TempDir home;
  ServicesFixture services;
  FixtureServer& server = services.server;
  answer_sign_in_page(server);
  install_browser(home.path());
  const auto data = home / "data";
  auto session =
      start_page(home.path(), data, {"--test-services", services_file(home.path(), server, true).string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");
  ASSERT_TRUE(session->click(".welcome [data-action=welcome-step][data-step=account]"));
  ASSERT_TRUE(session->click(".welcome [data-action=sign-in]"));
  const auto ended =
      wait_for(*session,
               "return document.querySelector('.welcome') ? null :"
               " { toasts: [...document.querySelectorAll('#toasts p')].map(p => p.textContent),"
               "   profile: document.querySelector('#side .profile strong')?.textContent ?? null }",
               30);
  // When the wait fails, `ended` holds no toasts, so the message asks the page for them again.
  ASSERT_TRUE(ended.is_object())
      << session
             ->execute(
                 "return [...document.querySelectorAll('#toasts .toast')].map(t => t.textContent.trim())")
             .dump();
  EXPECT_EQ(ended["toasts"], json::array({"Signed in as Steve."}));
  EXPECT_EQ(ended["profile"], "Steve");
  // Read from disk, so the account must have been stored as the active one and not merely shown in
  // the side bar.
  const auto accounts = json::parse(read_text(data / "accounts.json"));
  EXPECT_EQ(accounts["active"], kProfileId);
  // Signing in also finishes the welcome: the mark is set although the test never clicks
  // welcome-done.
  EXPECT_EQ(json::parse(read_text(data / "settings.json"))["welcomed"], true);
  save_screenshot(*session, "e2e-signed-in");
  EXPECT_TRUE(launcher_core::keyring_vault()->remove(kProfileId));
}
