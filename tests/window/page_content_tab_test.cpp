// The content tab of a local instance in the real window, on the real
// backend and a real mods folder, driven with a real pointer: a double click on
// a bin, switches clicked while their file is being switched, and a list that
// cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/end_to_end_support.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

class ContentTabTest : public ProbeSuite {
 protected:
  static void SetUpTestSuite() {
    start([](const std::filesystem::path& data) {
      write_text(data / "settings.json",
                 R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
      // Forge, so that the tab lists mods and offers no Fabric API.
      for (const auto& [id, name] : {std::pair{"alpha", "Alpha"}, std::pair{"beta", "Beta"}}) {
        auto instance = save_sample_instance(data, id, name);
        instance.loader = {launcher_core::LoaderKind::Forge, "47.2.0"};
        ASSERT_TRUE(launcher_core::save_instance(data, instance));
      }
    });
  }

  void SetUp() override {
    ProbeSuite::SetUp();
    // A gated command waits in `held` until the test lets it through to the
    // backend; the calls it got are recorded. The repository is not asked:
    // identification and updates stay pending and none.
    page(
        "window.offline = () => probe.stub({ identifyContent: { pending: true }, contentUpdates: { answer: "
        "[] } });"
        "offline(); window.held = {};"
        "window.backend = { ...probe.api.api };"
        "window.gate = (name) => { const real = backend[name]; held[name] = [];"
        "  probe.api.api[name] = (...args) => { probe.calls.push([name, ...args]);"
        "    return new Promise((go) => held[name].push(go)).then(() => real(...args)); }; };"
        "window.tab = () => ({ rows: [...document.querySelectorAll('.content-tab .item')].map(row => "
        "  row.querySelector('[data-action=remove-content]').dataset.file), switches: "
        "[...document.querySelectorAll('.content-tab "
        "  .item input[data-change=toggle-content]')].map(box => box.checked),"
        "  busy: probe.state.state.content.busy.size, errors: probe.toasts().filter(t => t.error).map(t => "
        "t.text) });"
        "return null;");
  }

  std::filesystem::path mods(const std::string& id = "alpha") const {
    return data() / "instances" / id / "minecraft" / "mods";
  }
  static std::filesystem::path data() { return *home_ / "data"; }

  // The mods folder holds exactly these files, each with its name as its bytes.
  void lay_out(const std::vector<std::string>& files, const std::string& id = "alpha") const {
    std::filesystem::remove_all(mods(id));
    for (const auto& file : files) write_text(mods(id) / file, file);
  }
  std::vector<std::string> on_disk(const std::string& id = "alpha") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mods(id)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Opens the content tab of the instance and waits until it lists these rows.
  static void open_tab(const std::string& id, const json& rows) {
    page("probe.load.go('instance', " + json(id).dump() + ", 'content'); return null;");
    EXPECT_EQ(wait_for(*session_, "const seen = tab(); return JSON.stringify(seen.rows) === " +
                                      json(rows.dump()).dump() + " && seen.busy === 0 ? seen.rows : null"),
              rows)
        << page(
               "return { tab: tab(), content: probe.state.state.content.items, route: "
               "probe.state.state.route }");
  }
};

constexpr auto kDoubleClickGap = std::chrono::milliseconds(250);

TEST_F(ContentTabTest, ADoubleClickOnABinRemovesThatOneItem) {
  lay_out({"mod20.jar", "mod21.jar", "mod22.jar"});
  open_tab("alpha", {"mod20.jar", "mod21.jar", "mod22.jar"});
  ASSERT_TRUE(session_->pointer_clicks(".content-tab [data-action=remove-content][data-file=\"mod20.jar\"]",
                                       2, kDoubleClickGap));
  const auto after = wait_for(*session_, "const seen = tab(); return seen.busy === 0 ? seen : null");
  EXPECT_EQ(after["rows"], json({"mod21.jar", "mod22.jar"})) << after.dump();
  EXPECT_EQ(after["errors"], json::array());
  EXPECT_EQ(on_disk(), (std::vector<std::string>{"mod21.jar", "mod22.jar"}));

  // Two clicks on two bins, each a click of its own, remove both (the lower
  // one first: a press where the double click just was is still part of it).
  lay_out({"mod20.jar", "mod21.jar", "mod22.jar"});
  open_tab("alpha", {"mod20.jar", "mod21.jar", "mod22.jar"});
  for (const std::string file : {"mod22.jar", "mod20.jar"}) {
    ASSERT_TRUE(session_->pointer_clicks(
        ".content-tab [data-action=remove-content][data-file=\"" + file + "\"]", 1, {}));
    EXPECT_EQ(wait_for(*session_, "const seen = tab(); return seen.busy === 0 && !seen.rows.includes(" +
                                      json(file).dump() + ") ? true : null"),
              true);
  }
  EXPECT_EQ(on_disk(), (std::vector<std::string>{"mod21.jar"}));
}

// While the file is being switched, the test holds each toggle_content call
// before it reaches the backend; a click then changes only what the switch
// shows and what the page will ask for next.
TEST_F(ContentTabTest, ASwitchShowsTheStateLastAskedWhileItsFileIsSwitched) {
  struct Case {
    int clicks;
    json calls;  // the `on` of each toggle_content sent, in order
    std::string on_disk;
  };
  const std::vector<Case> cases = {
      {1, {false}, "mod20.jar.disabled"},
      {2, {false, true}, "mod20.jar"},
      {3, {false}, "mod20.jar.disabled"},
      {4, {false, true}, "mod20.jar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.clicks) + " clicks");
    lay_out({"mod20.jar", "mod21.jar"});
    open_tab("alpha", {"mod20.jar", "mod21.jar"});
    page(
        "probe.calls = []; gate('toggleContent'); document.getElementById('toasts').replaceChildren(); "
        "return null;");
    const std::string toggle = ".content-tab input[data-change=toggle-content][data-file=\"mod20.jar\"]";
    for (int click = 1; click <= c.clicks; ++click) {
      ASSERT_TRUE(session_->pointer_clicks(toggle, 1, {}));
      // The switch shows what this click asked for; one request only is out.
      const bool asked = click % 2 == 0;
      EXPECT_EQ(
          wait_for(*session_, "const seen = tab(); return seen.switches[0] === " + json(asked).dump() +
                                  " && probe.called('toggleContent').length === 1 ? seen.switches : null"),
          json({asked, true}))
          << "after click " << click;
      EXPECT_EQ(page("return probe.called('toggleContent').length"), 1) << "after click " << click;
    }
    // Each held call goes through in turn until the page asks for no more.
    const auto end = wait_for(*session_,
                              "held.toggleContent.shift()?.(); await probe.settled(); const seen = tab();"
                              "return seen.busy === 0 && held.toggleContent.length === 0 ?"
                              " { ...seen, calls: probe.called('toggleContent').map(c => c[3]),"
                              "   files: probe.called('toggleContent').map(c => c[2]) } : null");
    EXPECT_EQ(end["calls"], c.calls) << end.dump();
    EXPECT_EQ(end["switches"], json({c.clicks % 2 == 0, true}));
    EXPECT_EQ(end["errors"], json::array());
    EXPECT_EQ(on_disk(), (std::vector<std::string>{c.on_disk, "mod21.jar"}));
  }
}

// A content.json that cannot be read: the tab shows the same, no rows and one
// error, whether it was showing another instance or this one, and no late
// answer of an earlier load draws rows over it.
TEST_F(ContentTabTest, AListThatCannotBeReadShowsNoRowsOnEveryPath) {
  const auto shown = [] {
    return page(
        "const seen = tab(); return { ...seen, tab: document.querySelector('.content-tab').outerHTML,"
        " heading: document.querySelector('.instance-head h1')?.textContent ?? null };");
  };
  const auto settle_after_failure = [] {
    return wait_for(*session_, "const seen = tab(); return seen.errors.length > 0 ? true : null");
  };
  lay_out({"beta1.jar"}, "beta");
  lay_out({"alpha1.jar", "alpha2.jar"});

  // From another instance: while the list is asked for, nothing of the other
  // instance is drawn under this one's name.
  open_tab("beta", {"beta1.jar"});
  write_text(data() / "instances/alpha/content.json", "{");
  page("gate('content'); return null;");
  page("probe.load.go('instance', 'alpha', 'content'); return null;");
  EXPECT_EQ(wait_for(*session_, "return probe.called('content').length === 1 ? tab().rows : null"),
            json::array());
  page("held.content.shift()(); return null;");
  ASSERT_EQ(settle_after_failure(), true);
  const auto from_another = shown();
  EXPECT_EQ(from_another["rows"], json::array());
  EXPECT_EQ(from_another["errors"].size(), 1u) << from_another.dump();

  // Back to the same instance, whose rows were shown before the file broke.
  page("probe.reset(); offline(); return null;");
  std::filesystem::remove(data() / "instances/alpha/content.json");
  open_tab("alpha", {"alpha1.jar", "alpha2.jar"});
  write_text(data() / "instances/alpha/content.json", "{");
  page("probe.load.go('home'); probe.load.go('instance', 'alpha', 'content'); return null;");
  ASSERT_EQ(settle_after_failure(), true);
  const auto same_again = shown();
  EXPECT_EQ(same_again["rows"], json::array());
  EXPECT_EQ(same_again["tab"], from_another["tab"]);
  EXPECT_EQ(same_again["errors"], from_another["errors"]);
  EXPECT_EQ(same_again["heading"], from_another["heading"]);

  // An identification of the last good list answers after the failure.
  page("probe.reset(); offline(); return null;");
  std::filesystem::remove(data() / "instances/alpha/content.json");
  open_tab("alpha", {"alpha1.jar", "alpha2.jar"});
  write_text(data() / "instances/alpha/content.json", "{");
  const auto late = page(
      "const { state } = probe.state; const before = state.content.items;"
      "const failed = await probe.load.loadContent(state.instances.find(i => i.id === 'alpha')).then(() => "
      "false, "
      "() => true);"
      "probe.pending.identifyContent.resolve(before); await probe.settled(); await probe.frames();"
      "return { failed, rows: tab().rows };");
  EXPECT_EQ(late["failed"], true);
  EXPECT_EQ(late["rows"], json::array()) << late.dump();
  std::filesystem::remove(data() / "instances/alpha/content.json");
}

}  // namespace
