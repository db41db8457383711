// The real window used for minutes as a player uses it: clicks through every
// view of the side navigation, bursts of concurrent calls, every command in
// turn with valid and with invalid arguments, jobs started and cancelled.
// Afterwards the program still answers, every call was answered once with
// its own answer, and nothing alarming reached the program's standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/fixture_server.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/page_session.h"
#include "tests/window/services_file.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

constexpr auto kSoakTime = std::chrono::seconds(190);

// Every outside service at one fixture server that answers nothing found,
// after a pause long enough for a job to be cancelled while it waits.
std::filesystem::path slow_services(const std::filesystem::path& home, FixtureServer& server) {
  server.handle_below("/", [](const LoggedRequest&) {
    Answer answer = Answer::status_only(404);
    answer.delay = std::chrono::milliseconds(1500);
    return answer;
  });
  return services_file(home, server);
}

// Commands whose body is never run here: they open a browser or a file
// manager, wait for a person in a native dialog, replace the program, start
// the game, or write a pack where a dialog says. Those with arguments are
// still called with invalid ones, which are refused before the body runs.
const std::set<std::string> kNeverRun = {
    "open_page", "open_store", "open_folder",      "open_creator_page", "sign_in", "pick_files",
    "pick_pack", "pick_skin",  "pick_theme_image", "install_update",    "play",    "export",
    "publish",   "import"};

// Valid arguments for the commands that are run; the rest run without any.
const json kValid = json::parse(R"({
  "save_settings": {"settings": {"language": "en", "welcomed": true, "creator": true, "creatorAccess": true}},
  "cancel": {"id": "nothing-runs-here"},
  "loader_versions": {"loader": "fabric", "minecraft": "1.20.1"},
  "create_instance": {"name": "Made by the soak", "minecraft": "1.20.1", "loader": "vanilla"},
  "change_version": {"id": "beta", "minecraft": "1.20.1", "loader": "vanilla"},
  "edit_instance": {"id": "alpha", "name": "Alpha", "memoryMb": 2048},
  "delete_instance": {"id": "no-such-instance"},
  "install_instance": {"id": "delta", "repair": false},
  "delete_capture": {"album": "alpha", "file": "none.png"},
  "content": {"id": "alpha"}, "identify_content": {"id": "alpha"}, "content_updates": {"id": "alpha"},
  "search_content": {"id": "alpha", "kind": "mod", "query": "map", "page": 0},
  "add_content": {"id": "alpha", "project": "none"}, "add_fabric_api": {"id": "alpha"},
  "content_versions": {"id": "alpha", "kind": "mod", "file": "none.jar"},
  "change_content": {"id": "alpha", "kind": "mod", "file": "none.jar", "version": "none"},
  "update_content": {"id": "alpha", "files": []},
  "toggle_content": {"id": "alpha", "kind": "mod", "file": "none.jar", "on": true},
  "remove_content": {"id": "alpha", "kind": "mod", "file": "none.jar"},
  "add_files": {"id": "alpha", "files": []}, "look_into": {"folder": "/nonexistent"},
  "wear_skin": {"model": "classic", "image": "none"}, "texture": {"url": "http://127.0.0.1:1/none.png"},
  "save_skin": {"name": "none", "model": "classic", "image": "none"}, "delete_skin": {"id": "none"},
  "change_skin_model": {"model": "slim"}, "choose_cape": {"cape": null},
  "save_theme": {"id": "alpha", "theme": {}}, "clear_theme_image": {"id": "alpha", "slot": "background"},
  "join_instance": {"code": "ABCD-EFGH"}, "leave_instance": {"id": "beta"}, "remote_contents": {"id": "alpha"},
  "report_instance": {"id": "alpha", "reason": "spam", "detail": "none"}, "redeem_creator_code": {"code": "none"},
  "shareable": {"id": "alpha"}, "push_look": {"id": "alpha"},
  "edit_publication": {"remote": "none", "changes": {}}, "remove_publication": {"remote": "none"},
  "add_code": {"remote": "none", "options": {}}, "revoke_code": {"remote": "none", "code": "none", "expel": false},
  "allow_player": {"remote": "none", "name": "Notch"}, "disallow_player": {"remote": "none", "uuid": "none"},
  "activate_account": {"id": "none"}, "remove_account": {"id": "none"}
})");

// Runs in the page: a ledger of tagged calls and the mixed use that fills it
// until stopped. Each call has a number of its own; an invalid call carries
// it in its arguments and its refusal must name it and its command, a renamed
// instance must come back with its own name, and every refusal that names a
// command must name the one called.
const char* const kDriver = R"JS(
  const [commands, valid, neverRun] = arguments;
  const invoke = window.__VANTOREL__.core.invoke;
  const soak = { next: 1, open: new Map(), settled: 0, twice: [], wrong: [], stop: false, done: false, rounds: 0 };
  window.__soak = soak;
  const text = (outcome) => typeof outcome.rejected === 'string' ? outcome.rejected : JSON.stringify(outcome.rejected);
  const named = (outcome) => ('rejected' in outcome ? /for command `(\w+)`/.exec(text(outcome))?.[1] : undefined);
  const call = (command, args, check = () => true) => {
    const tag = soak.next++;
    soak.open.set(tag, command);
    const settle = (outcome) => {
      if (!soak.open.delete(tag)) { soak.twice.push(tag); return; }
      soak.settled++;
      const other = named(outcome);
      if ((other !== undefined && other !== command) || !check(outcome, tag))
        soak.wrong.push({ tag, command, outcome: JSON.stringify(outcome).slice(0, 300) });
    };
    const argsFor = typeof args === 'function' ? args(tag) : args;
    return invoke(command, argsFor).then((ok) => settle({ ok }), (rejected) => settle({ rejected }));
  };
  const refusedWithTag = (outcome, tag) => 'rejected' in outcome && text(outcome).includes('`' + tag + '`');
  const invalid = (command) => call(command, (tag) => Object.fromEntries(commands[command].map((key) => [key, tag])), refusedWithTag);
  const renamed = () => call('edit_instance', (tag) => ({ id: 'alpha', name: 'Alpha ' + tag }),
    (outcome, tag) => outcome.ok?.name === 'Alpha ' + tag);
  const listed = (command) => call(command, {}, (outcome) => Array.isArray(outcome.ok));
  const burst = () => {
    const calls = [];
    for (let i = 0; i < 12; i++) calls.push(listed('instances'), invalid('content'), renamed(), listed('albums'));
    return Promise.all(calls);
  };
  const job = async () => {
    const install = call('install_instance', { id: 'gamma', repair: false });
    await new Promise((resolve) => setTimeout(resolve, 200));
    await call('cancel', { id: 'gamma' }, (outcome) => 'ok' in outcome && outcome.ok === null);
    await install;
  };
  (async () => {
    while (!soak.stop) {
      for (const command of Object.keys(commands)) {
        if (soak.stop) break;
        if (commands[command].length) await invalid(command);
        if (!neverRun.includes(command)) await call(command, valid[command] ?? {});
        if (command === 'instances') await burst();
        if (command === 'albums') await job();
      }
      soak.rounds++;
    }
    soak.done = true;
  })();
  return true;
)JS";

}  // namespace

TEST(SoakTest, MinutesOfMixedUseLeaveTheProgramAnsweringEveryCallOnceWithItsOwnAnswer) {
  TempDir home;
  FixtureServer server;
  const auto data = home / "data";
  write_text(data / "settings.json",
             R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
  for (const auto& [id, name] :
       {std::pair{"alpha", "Alpha"}, {"beta", "Beta"}, {"gamma", "Gamma"}, {"delta", "Delta"}})
    save_sample_instance(data, id, name);
  auto session =
      start_page(home.path(), data, {"--test-services", slow_services(home.path(), server).string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");

  const json commands =
      json::parse(read_text(std::filesystem::path(VANTOREL_SOURCE_DIR) / "app/dispatch/commands.json"));
  const json never_run(kNeverRun);
  ASSERT_EQ(session->execute("return (function () {" + std::string(kDriver) + "}).apply(null, [" +
                             commands.dump() + ", " + kValid.dump() + ", " + never_run.dump() + "]);"),
            true);

  // Meanwhile a person clicks through the side navigation.
  const std::vector<std::string> views = {"home",     "library",  "creator", "skins",
                                          "captures", "settings", "accounts"};
  const auto end = std::chrono::steady_clock::now() + kSoakTime;
  std::size_t clicks = 0, refused_clicks = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (!session->click("button.nav[data-view=\"" + views[clicks % views.size()] + "\"]")) ++refused_clicks;
    ++clicks;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  session->execute("window.__soak.stop = true; return null;");
  const bool finished = eventually(
      [&] { return session->execute("return window.__soak.done && window.__soak.open.size === 0") == true; },
      std::chrono::seconds(60));
  const json ledger = session->execute(
      "const s = window.__soak; return { calls: s.next - 1, settled: s.settled, open: [...s.open.entries()],"
      " twice: s.twice, wrong: s.wrong.slice(0, 10), wrongCount: s.wrong.length, rounds: s.rounds,"
      " view: document.querySelector('button.nav[aria-current=\"page\"]')?.dataset.view ?? null };");

  EXPECT_TRUE(finished) << ledger.dump();
  ASSERT_TRUE(ledger.contains("calls")) << "the program no longer answers: " << ledger.dump() << "\n"
                                        << read_text(home / "webdriver.log");
  EXPECT_GE(ledger["rounds"].get<int>(), 1) << ledger.dump();
  EXPECT_EQ(ledger["settled"], ledger["calls"]) << ledger.dump();
  EXPECT_EQ(ledger["open"], json::array()) << ledger.dump();
  EXPECT_EQ(ledger["twice"], json::array()) << ledger.dump();
  EXPECT_EQ(ledger["wrongCount"], 0) << ledger.dump();
  EXPECT_EQ(refused_clicks, 0u) << "of " << clicks << " clicks";
  // The last click is still the view on screen: the window took every click.
  EXPECT_EQ(ledger["view"], views[(clicks - 1) % views.size()]) << ledger.dump();

  // Every line of the program's error output, but the one GTK prints where the
  // machine has no accessibility bus, which says nothing of the program.
  std::istringstream errors(read_text(home / "webdriver.log"));
  for (std::string line; std::getline(errors, line);) {
    if (line.find("dbind-WARNING") != std::string::npos) continue;
    for (const char* alarm : {"pas panic", "CRITICAL", "-WARNING **", "ASSERTION FAILED"})
      EXPECT_EQ(line.find(alarm), std::string::npos) << alarm << " in: " << line;
  }
}
