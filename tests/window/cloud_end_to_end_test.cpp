// The real program driven as a user drives it against the cloud service on
// loopback: a player who joins a creator's instance by its code, and a
// creator who publishes one and lets a player in. The service's request log
// is what each test checks.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "core/accounts/keyring_vault.h"
#include "core/accounts/vault.h"
#include "core/instances/instance_store.h"
#include "tests/support/cloud_service.h"
#include "tests/support/creator_studio_service.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/accounts/services_fixture.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/launch/fixture_game.h"
#include "tests/unit/net/download_support.h"
#include "tests/window/end_to_end_support.h"
#include "tests/window/page_session.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

constexpr const char* kCloudId = "sky-1";
constexpr const char* kAccessCode = "SKY-2024";

// The player's side of the service: one instance that the code joins, listed
// by the library sync until its creator removes it, with one file of the
// creator's own in its manifest.
struct PlayerLibrary {
  explicit PlayerLibrary(FixtureServer& cloud) : cloud(cloud) {
    cloud.handle("/api/library/join", [this](const LoggedRequest& request) {
      if (json::parse(request.body, nullptr, false) != json{{"code", kAccessCode}}) {
        return with_status(404, R"({"error":"badCode"})");
      }
      joined = true;
      return Answer::json(record());
    });
    cloud.handle("/api/library", [this](const LoggedRequest&) {
      const bool listed = joined && !removed;
      return Answer::json(R"({"instances":[)" + (listed ? record() : std::string()) + R"(],"removed":)" +
                          (removed ? json::array({kCloudId}) : json::array()).dump() + "}");
    });
    cloud.on(std::string("/api/library/") + kCloudId,
             Answer::json(R"({"instance":)" + record() + R"(,"files":)" +
                          json::array({{{"path", "mods/creator-mod.jar"},
                                        {"size", mod.size()},
                                        {"url", cloud.url("/files/creator-mod")},
                                        {"sha256", digest_of(mod, 64)}}})
                              .dump() +
                          "}"));
    cloud.on("/files/creator-mod", Answer::ok(mod));
  }
  std::string record() const { return remote_instance_json(kCloudId, "Sky"); }

  FixtureServer& cloud;
  const std::string mod = "the creator's own mod";
  std::atomic<bool> joined{false};
  std::atomic<bool> removed{false};
};

// "METHOD path" of each request, with the bearer it carried ("-" for none),
// to the paths that begin with one of the prefixes.
std::vector<std::string> request_log(const FixtureServer& server, const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const auto& request : server.requests()) {
    for (const auto& prefix : prefixes) {
      if (request.path.starts_with(prefix)) {
        out.push_back(request.method + " " + request.path + " " + bearer_of(request).value_or("-"));
        break;
      }
    }
  }
  return out;
}

// The logged requests of one method and path, in order.
std::vector<LoggedRequest> requests_of(const FixtureServer& server, const std::string& method,
                                       const std::string& path) {
  std::vector<LoggedRequest> out;
  for (auto& request : server.requests()) {
    if (request.method == method && request.path == path) out.push_back(request);
  }
  return out;
}

bool process_gone(pid_t pid) {
  return ::kill(pid, 0) == -1 && errno == ESRCH;
}

const std::string kToasts = "[...document.querySelectorAll('#toasts p')].map(p => p.textContent)";

}  // namespace

// Needs the desktop keyring of the test session: the sign-in keeps the
// account's tokens there.
TEST(CloudEndToEndTest, APlayerJoinsByCodeInstallsAndPlaysAndTheInstanceLeavesWhenItsCreatorRemovesIt) {
  TempDir home;
  ServicesFixture services;
  FixtureServer& vendor = services.server;
  answer_sign_in_page(vendor);
  install_browser(home.path());
  FakeGame game(vendor);
  make_playable(game);
  FixtureServer cloud;
  CloudSignInService sign_in(cloud, vendor);
  sign_in.accept_game_token("game-token");
  // The program keeps a session while it has more than a minute left by the clock.
  sign_in.now = static_cast<std::uint64_t>(::time(nullptr));
  PlayerLibrary library(cloud);

  const auto data = home / "data";
  write_text(data / "settings.json", R"({"language":"en","welcomed":true})");
  auto session =
      start_page(home.path(), data,
                 {"--test-services", services_file(home.path(), vendor, true, cloud.base()).string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");

  // A player without an account types the code: the page signs in first.
  ASSERT_TRUE(type_into(*session, "form[data-form=join] input[name=code]", kAccessCode));
  ASSERT_TRUE(session->click("form[data-form=join] button[type=submit]"));
  // The install preview of the joined instance, with what it will download.
  const auto preview = wait_for(*session,
                                "return document.querySelector('#dialog [value=accept]') ?"
                                " document.querySelector('#dialog h2').textContent : null",
                                30);
  ASSERT_TRUE(preview.is_string()) << session->execute("return " + kToasts).dump();
  save_screenshot(*session, "e2e-cloud-preview");
  ASSERT_TRUE(session->click("#dialog [value=accept]"));
  const auto installed = wait_for(*session,
                                  "const texts = " + kToasts +
                                      ";"
                                      "return document.querySelector('.instance-head [data-action=play]') &&"
                                      " texts.some(t => t.includes('ready to play')) ? texts : null",
                                  40);
  ASSERT_TRUE(installed.is_array()) << session->execute("return " + kToasts).dump();
  EXPECT_EQ(installed,
            json::parse(R"(["Signed in as Steve.","“Sky” was added.","“Sky” is ready to play."])"));
  const auto game_dir = data / "instances/Sky/minecraft";
  EXPECT_EQ(read_text(game_dir / "mods/creator-mod.jar"), library.mod);

  ASSERT_TRUE(session->click(".instance-head [data-action=play]"));
  const auto played = wait_for(*session,
                               "return !document.querySelector('.instance-head .job') &&"
                               " document.querySelector('.instance-head [data-action=play]') ? true : null",
                               40);
  GameReaper reaper;
  const auto record = json::parse(read_text(data / "instances/Sky/instance.json"));
  pid_t game_pid = 0;
  if (record.contains("process") && record["process"].is_number()) {
    game_pid = record["process"].get<pid_t>();
    reaper.add(game_pid);
  }
  ASSERT_EQ(played, true);
  EXPECT_TRUE(std::filesystem::exists(game_dir / "seen.txt")) << "the game ran";
  save_screenshot(*session, "e2e-cloud-played");

  // The player quits the game; meanwhile the creator removes the instance,
  // and the next sync (the window regaining focus) takes it away.
  ASSERT_NE(game_pid, 0);
  ::kill(-game_pid, SIGKILL);
  for (int i = 0; i < 100 && !process_gone(game_pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  library.removed = true;
  session->execute("window.dispatchEvent(new Event('focus')); return null;");
  const auto left =
      wait_for(*session,
               "const { state } = await import('/js/state.js'); const texts = " + kToasts +
                   ";"
                   "return state.instances.length === 0 && texts.some(t => t.includes('no longer')) ?"
                   " { texts, heading: document.querySelector('#view h1')?.textContent } : null",
               30);
  ASSERT_TRUE(left.is_object()) << session->execute("return " + kToasts).dump();
  EXPECT_EQ(left["texts"].back(),
            "“Sky” is no longer available and was removed. Your screenshots were kept.");
  EXPECT_EQ(left["heading"], "Enter your code");
  EXPECT_FALSE(std::filesystem::exists(data / "instances/Sky"));
  save_screenshot(*session, "e2e-cloud-removed");

  // What the service saw: one sign-in, then every request with its session.
  const auto issued = sign_in.issued_tokens();
  ASSERT_EQ(issued.size(), 1u);
  const std::string& token = issued[0];
  const auto log = request_log(cloud, {"/api/session", "/api/library/", "/files/"});
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"POST /api/session/challenge -", "POST /api/session -",
                                      "POST /api/library/join " + token}));
  const std::string manifest = std::string("GET /api/library/") + kCloudId + " " + token;
  // The preview and the install each read the manifest before the file is fetched, once.
  const auto file_at = std::find(log.begin(), log.end(), "GET /files/creator-mod -");
  ASSERT_NE(file_at, log.end());
  EXPECT_GE(std::count(log.begin() + 3, file_at, manifest), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "GET /files/creator-mod -"), 1);
  EXPECT_EQ(requests_of(cloud, "POST", "/api/library/join").at(0).body, json({{"code", kAccessCode}}).dump());
  // The sync that removed it named the instance as known, with the same session.
  const auto syncs = requests_of(cloud, "POST", "/api/library");
  ASSERT_FALSE(syncs.empty());
  EXPECT_EQ(syncs.back().body, R"({"known":["sky-1"]})");
  EXPECT_EQ(bearer_of(syncs.back()), token);
  EXPECT_EQ(sign_in.refusals(), std::vector<std::string>());
  EXPECT_TRUE(launcher_core::keyring_vault()->remove(kProfileId));
}

// Needs the desktop keyring of the test session: the creator's token is kept there.
TEST(CloudEndToEndTest, ACreatorRedeemsAKeyPublishesOneFolderAddsACodeAndAllowsAPlayer) {
  TempDir home;
  FixtureServer vendor;
  FixtureServer cloud;
  CreatorStudioService studio(cloud, kCloudId);
  studio.serve_dashboard(cloud, "Blocky");
  cloud.on("/api/creator/redeem", Answer::json(R"({"team":"Blocky","token":"creator-token"})"));
  const std::string alex = "853c80ef3c3749fdaa49938b674adae6";
  vendor.on("/users/profiles/minecraft/alex", Answer::json(json{{"id", alex}, {"name", "Alex"}}.dump()));

  const auto data = home / "data";
  save_test_instance(data, "alpha");
  const auto game_dir = data / "instances/alpha/minecraft";
  write_text(game_dir / "config/options.txt", "fov:90");
  write_text(game_dir / "saves/world/level.dat", "a world");
  write_text(data / "settings.json", R"({"language":"en","welcomed":true})");
  auto session =
      start_page(home.path(), data,
                 {"--test-services", services_file(home.path(), vendor, false, cloud.base()).string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");

  // The key typed where a code goes makes the player a creator.
  ASSERT_TRUE(type_into(*session, "form[data-form=join] input[name=code]", "ABCD-EFGH-IJKL-MNOP"));
  ASSERT_TRUE(session->click("form[data-form=join] button[type=submit]"));
  EXPECT_EQ(wait_for(*session, "return document.querySelector('#view .page-head h1')?.textContent ?? null"),
            "Blocky");
  EXPECT_EQ(session->execute("return " + kToasts), json::array({"You can now publish as Blocky."}));
  ASSERT_TRUE(session->click("[data-action=go][data-view=instance][data-id=alpha][data-tab=publish]"));
  // Only the config folder goes.
  const auto folders = wait_for(*session,
                                "const boxes = [...document.querySelectorAll('form[data-form=publish] "
                                "input[name=folder]')];"
                                "return boxes.length ? boxes.map(b => b.value) : null");
  ASSERT_TRUE(folders.is_array()) << folders.dump();
  for (const auto& folder : folders) {
    const std::string box = "form[data-form=publish] input[name=folder][value=" + folder.dump() + "]";
    const bool checked =
        session->execute("return document.querySelector(" + json(box).dump() + ").checked") == true;
    if (checked != (folder == "config")) {
      ASSERT_TRUE(session->click(box));
    }
  }
  save_screenshot(*session, "e2e-cloud-publish");
  ASSERT_TRUE(session->click("form[data-form=publish] button[type=submit]"));
  EXPECT_EQ(wait_for(*session, "return document.querySelector('form[data-form=add-code]') ? true : null", 30),
            true)
      << session->execute("return " + kToasts).dump();
  EXPECT_EQ(session->execute("return " + kToasts).back(), "Published.");

  ASSERT_TRUE(type_into(*session, "form[data-form=add-code] input[name=maxUses]", "5"));
  ASSERT_TRUE(session->click("form[data-form=add-code] button[type=submit]"));
  EXPECT_EQ(wait_for(*session, "return document.querySelector('.code-line .code')?.textContent ?? null"),
            "CODE-1");
  ASSERT_TRUE(type_into(*session, "form[data-form=allow] input[name=name]", "alex"));
  ASSERT_TRUE(session->click("form[data-form=allow] button[type=submit]"));
  EXPECT_EQ(
      wait_for(*session, "return document.querySelector('.allowed .players .tag')?.textContent ?? null"),
      "Alex");
  save_screenshot(*session, "e2e-cloud-published");

  // What the service saw, in order, each creator request with the redeemed token.
  const std::string options = read_text(game_dir / "config/options.txt");
  const std::string sha256 = digest_of(options, 64);
  const std::string own = std::string("/api/creator/instances/") + kCloudId;
  const auto log =
      request_log(cloud, {"/api/creator/redeem", "/api/creator/instances", "/api/creator/files/"});
  EXPECT_EQ(log, (std::vector<std::string>{
                     "POST /api/creator/redeem -",
                     "POST /api/creator/instances creator-token",
                     "POST " + own + "/publish creator-token",
                     "PUT /api/creator/files/" + sha256 + " creator-token",
                     "POST " + own + "/publish creator-token",
                     "PATCH " + own + " creator-token",
                     "POST " + own + "/codes creator-token",
                     "POST " + own + "/allowed creator-token",
                 }));
  EXPECT_EQ(requests_of(cloud, "POST", "/api/creator/redeem").at(0).body,
            R"({"code":"ABCD-EFGH-IJKL-MNOP"})");
  EXPECT_EQ(studio.create_bodies(), std::vector<json>{json::parse(
                                        R"({"loader":"vanilla","loaderVersion":null,"minecraft":"1.0-test",)"
                                        R"("title":"Instance alpha","visibility":"private"})")});
  const auto published = studio.publish_bodies();
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0]["files"],
            json::array({{{"path", "config/options.txt"}, {"sha256", sha256}, {"size", options.size()}}}));
  EXPECT_EQ(studio.stored(sha256), options);
  EXPECT_EQ(studio.code_bodies(), std::vector<json>{json::parse(R"({"maxUses":5})")});
  EXPECT_EQ(studio.allow_bodies(),
            std::vector<json>{json::parse(R"({"name":"Alex","uuid":")" + alex + R"("})")});
  // The dashboard was read with the token after the redeem and after every change.
  for (const auto& read : requests_of(cloud, "GET", "/api/creator")) {
    EXPECT_EQ(bearer_of(read), "creator-token");
  }
  const auto stored = launcher_core::load_instance(data, "alpha");
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->publication);
  EXPECT_EQ(stored->publication->id, kCloudId);
  EXPECT_TRUE(launcher_core::keyring_vault()->remove("creator"));
}
