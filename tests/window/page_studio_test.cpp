// The publish tab and the creator studio in the real window, in a time zone
// away from UTC: the creator gate in its three states, a published instance's
// settings, the studio's lists, and the event dates shown and read as local time.
#include <gtest/gtest.h>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// India is five and a half hours ahead of UTC all year.
const char* const kZone = "Asia/Kolkata";

// The data folder and the zone are set up once for the suite, while the page's state is set again
// before each test. A test may therefore overwrite the state, the recorded calls or the route
// without restoring them, as long as SetUp covers what it changed.
class StudioTest : public ProbeSuite {
 protected:
  static void SetUpTestSuite() {
    // The lambda fills the data folder it is given: settings with both creator flags on, and two
    // local instances, "pub" and "draft". The TZ entry is what moves the program away from UTC,
    // and the date test depends on it.
    start(
        [](const std::filesystem::path& data) {
          write_text(data / "settings.json",
                     R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
          save_sample_instance(data, "pub", "Published world", 2);
          save_sample_instance(data, "draft", "Unpublished", 1);
        },
        {{"TZ", kZone}});
  }

  // "pub" is linked to the publication r1; the dashboard also holds r9, which
  // no instance here links to. `show(r1 fields, route)` draws that state.
  void SetUp() override {
    // The base set-up has to come first, because the script below already uses the page's probe
    // object.
    ProbeSuite::SetUp();
    // The helpers hang on window because a const would end with this script, and later page()
    // calls need them. In record() the spread comes last, so given fields replace the defaults: {
    // state: 'withdrawn' } keeps 3 members but is no longer live. show() writes its fields
    // straight into state.studio, whereas the creatorDashboard stub goes on answering with the
    // default r1, so a test that lets the page ask again loses its own fields.
    page(
        "const { state } = probe.state;"
        "state.instances.find(i => i.id === 'pub').publication = { id: 'r1' };"
        "Object.assign(state.settings, { creator: true, creatorAccess: true }); state.cloudConfigured = true;"
        "window.record = (fields) => ({ id: 'r1', title: 'Published world', loader: 'vanilla', minecraft: '1.20.1',"
        "  members: 3, state: 'live', inReview: false, published: true, visibility: 'private', codes: [],"
        "  allowed: [], starts: null, ends: null, ...fields });"
        "window.dashboard = (fields = {}) => ({ team: 'Mirobel Projects', instances: [record(fields),"
        "  record({ id: 'r9', title: 'Old server', loader: 'fabric', minecraft: '1.21.1', state: 'draft' })] });"
        "window.folders = [{ name: 'mods', size: 48000000, included: true }, { name: 'config', size: 12000, included: true },"
        "  { name: 'saves', size: 310000000, included: false }];"
        "probe.stub({ creatorDashboard: { answer: dashboard() }, shareable: { answer: folders }, albums: { answer: [] },"
        "  instances: { answer: state.instances }, editPublication: {} });"
        "window.show = (fields, route) => {"
        "  state.studio = { loaded: true, creator: dashboard(fields), shareable: { id: 'pub', list: folders } };"
        "  state.route = route; probe.render.render(); };"
        "return null;");
  }
};

// Both routes are JavaScript object literals that the tests paste unquoted into their scripts, so
// they must stay valid expressions, not JSON text.
const std::string kPublishTab = "{ view: 'instance', id: 'pub', tab: 'publish' }";
const std::string kStudio = "{ view: 'creator', id: null, tab: null }";

}  // namespace

TEST_F(StudioTest, TheGateAsksForWhatIsMissingFirst) {
  struct Case {
    std::string name;
    std::string situation;
    // These two are json rather than strings so that a null from the page can be expected as
    // nullptr, as for a gate without a paragraph.
    json heading;
    json text;
    bool redeem;
  };
  // Each situation is a change to a state that is configured, loaded and without a creator. The
  // last case leaves its situation empty because that state is itself the one where a key is asked
  // for.
  const std::vector<Case> cases = {
      {"cloud not configured", "state.cloudConfigured = false; state.studio.loaded = false;", "Creator studio",
       "The cloud is not enabled in this version yet.", false},
      {"dashboard not asked for yet", "state.studio.loaded = false;", "Creator studio", "Loading…", false},
      {"not a creator", "", "Creator key", nullptr, true},
  };
  for (const auto& c : cases) {
    // The publish tab and the studio must show the same gate, so every case runs on both routes.
    for (const auto& route : {kPublishTab, kStudio}) {
      SCOPED_TRACE(c.name + " on " + route);
      // The order matters: show() replaces state.studio as a whole, so clearing the creator and
      // applying the situation must follow it, and a second render draws the result. Setting
      // cloudConfigured back to true undoes the first case for the rounds after it.
      const auto seen = page(
          "const { state } = probe.state; state.cloudConfigured = true; show({}, " + route + ");"
          "state.studio.creator = null;" + c.situation +
          "probe.render.render(); const gate = document.querySelector('#view .empty');"
          "return { heading: gate.querySelector('h2').textContent, text: gate.querySelector('p')?.textContent ?? null,"
          " redeem: !!gate.querySelector('form[data-form=redeem] input[name=code][required]')"
          "   && !!gate.querySelector('[data-action=request-code]'),"
          " rest: document.querySelectorAll('#view [data-form=publish], #view .list').length };");
      EXPECT_EQ(seen["heading"], c.heading) << seen.dump();
      EXPECT_EQ(seen["text"], c.text) << seen.dump();
      EXPECT_EQ(seen["redeem"], c.redeem) << seen.dump();
      // Nothing behind the gate may be drawn with it, neither the publish form nor a studio list.
      EXPECT_EQ(seen["rest"], 0) << seen.dump();
    }
  }
  // The picture shows the last round, the key form on the studio route.
  save_screenshot(*session_, "studio-gate");
}

TEST_F(StudioTest, APublishedInstanceShowsItsCodesVisibilityAccessAndPlayers) {
  struct Case {
    std::string name;
    std::string fields;
    json seen;
  };
  // A code with a limit reads "2 / 5", one whose maxUses is null reads "1 use". The live pair is
  // checked and disabled, so a withdrawn publication expects an unchecked switch that can't be
  // moved. For allowed, null means the form is absent, as when public, while an empty list means
  // the form is there with nobody on it.
  const std::vector<Case> cases = {
      {"private and live, two codes and two players",
       "{ codes: [{ code: 'AAAA-1111', uses: 2, maxUses: 5 }, { code: 'BBBB-2222', uses: 1, maxUses: null }],"
       " allowed: [{ uuid: 'u1', name: 'Notch' }, { uuid: 'u2', name: 'jeb_' }] }",
       json::parse(R"({"uses":["2 / 5","1 use"],"live":[true,false],"hint":"Visible · 3 players",
         "access":["private"],"allowed":["Notch","jeb_"],"submit":"Publish changes"})")},
      {"withdrawn and public", "{ state: 'withdrawn', visibility: 'public' }",
       json::parse(R"({"uses":[],"live":[false,true],"hint":"Withdrawn by the team · 3 players",
         "access":["public"],"allowed":null,"submit":"Publish changes"})")},
      {"in review while live, nobody allowed yet", "{ inReview: true }",
       json::parse(R"({"uses":[],"live":[true,false],"hint":"In review · 3 players",
         "access":["private"],"allowed":[],"submit":"Publish changes"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expression "allow && [...]" is what yields null when the allow form is missing, keeping
    // that case apart from an empty player list.
    const auto seen = page(
        "show(" + c.fields + ", " + kPublishTab + "); const view = document.getElementById('view');"
        "const live = view.querySelector('[data-change=live]'); const allow = view.querySelector('[data-form=allow]');"
        "return { uses: [...view.querySelectorAll('.code-line small')].map(e => e.textContent),"
        " live: [live.checked, live.disabled], hint: live.closest('.row').querySelector('small').textContent,"
        " access: [...view.querySelectorAll('[data-action=visibility][aria-pressed=true]')].map(b => b.dataset.kind),"
        " allowed: allow && [...view.querySelectorAll('.players .tag')].map(t => t.textContent.trim()),"
        " submit: view.querySelector('[data-form=publish] [type=submit]').textContent.trim() };");
    EXPECT_EQ(seen, c.seen) << seen.dump();
  }
  // Every code line carries its own code to copy and revoke.
  EXPECT_EQ(page("show({ codes: [{ code: 'AAAA-1111', uses: 2, maxUses: 5 }] }, " + kPublishTab + ");"
                 "const line = document.querySelector('#view .code-line');"
                 "return [line.querySelector('[data-action=copy]').dataset.text,"
                 " line.querySelector('[data-action=revoke-code]').dataset.code,"
                 " line.querySelector('[data-action=revoke-code]').dataset.id];"),
            json::parse(R"(["AAAA-1111","AAAA-1111","r1"])"));
  // This state is drawn only for the pictures. The start, in seconds, is midnight UTC on 1 January
  // 2030, which is 05:30 that day in the suite's zone.
  page("show({ codes: [{ code: 'AAAA-1111', uses: 2, maxUses: 5 }, { code: 'BBBB-2222', uses: 1, maxUses: null }],"
       " allowed: [{ uuid: 'u1', name: 'Notch' }, { uuid: 'u2', name: 'jeb_' }], starts: 1893456000 }, " +
       kPublishTab + "); return null;");
  save_screenshot(*session_, "studio-publish-tab");
  // The view is scrolled to its end so that the second picture shows the lower part of the tab.
  page("document.getElementById('view').scrollTo(0, document.getElementById('view').scrollHeight); return null;");
  save_screenshot(*session_, "studio-publish-tab-end");
}

TEST_F(StudioTest, TheStudioListsLocalInstancesThenPublicationsFromElsewhere) {
  // The two lists are told apart by their order in the document. In each row ":scope > small"
  // takes only a direct child, so the small line inside .text isn't mistaken for the player count.
  const auto seen = page(
      "show({}, " + kStudio + "); const [mine, elsewhere] = document.querySelectorAll('#view .list');"
      "const rows = (list) => [...list.children].map(r => [r.querySelector('strong').textContent,"
      " r.querySelector('.tag').textContent, r.querySelector('.text small').textContent,"
      " r.querySelector(':scope > small')?.textContent ?? null, r.querySelector('button').textContent.trim(),"
      " r.querySelector('button').dataset.id]);"
      "return { team: document.querySelector('#view h1').textContent,"
      " create: [...document.querySelectorAll('#view .page-head button')].map(b => b.dataset.action),"
      " mine: rows(mine), heading: document.querySelector('#view h2').textContent, elsewhere: rows(elsewhere) };");
  // r1 appears only in the first list because "pub" links to it, and r9 falls into the second
  // because no instance does. Local rows carry the instance id on their button, the other row the
  // publication id. The draft r9 shows no player count although its record holds 3 members.
  EXPECT_EQ(seen, json::parse(R"({"team":"Mirobel Projects","create":["open-import","new-instance"],
    "mine":[["Published world","Visible","Vanilla 1.20.1","3 players","Manage","pub"],
            ["Unpublished","Only on this PC","Vanilla 1.20.1",null,"Publish","draft"]],
    "heading":"Published from elsewhere",
    "elsewhere":[["Old server","Hidden","Fabric 1.21.1",null,"","r9"]]})"))
      << seen.dump();
  save_screenshot(*session_, "studio-view");

  // A trusted click on the unpublished instance opens its publish tab, which
  // asks for the dashboard and that instance's folders.
  page("probe.calls = []; return null;");
  ASSERT_TRUE(session_->click("#view [data-action=go][data-id=draft]"));
  // Several rounds of settling give requests that follow one another time to finish before the
  // form is read. Calls for albums are filtered out, as they aren't part of this check.
  const auto opened = page(
      "for (let i = 0; i < 5; i += 1) await probe.settled(); const form = document.querySelector('#view [data-form=publish]');"
      "return { route: probe.state.state.route, calls: probe.calls.filter(c => c[0] !== 'albums'),"
      " id: form.dataset.id, folders: [...form.querySelectorAll('[name=folder]')].map(b => [b.value, b.checked]),"
      " first: [...form.querySelectorAll('[data-action=new-visibility]')].map(b => [b.dataset.kind, b.getAttribute('aria-pressed')]),"
      " columns: getComputedStyle(form.querySelector('.folders')).gridTemplateColumns.split(' ').length };");
  // The calls are compared in order, the dashboard before the folders. The ticks follow each
  // folder's included flag, so saves starts unticked, and a first publication starts as private.
  EXPECT_EQ(opened, json::parse(R"({"route":{"view":"instance","id":"draft","tab":"publish"},
    "calls":[["creatorDashboard"],["shareable","draft"]],"id":"draft",
    "folders":[["mods",true],["config",true],["saves",false]],
    "first":[["private","true"],["public","false"]],"columns":2})"))
      << opened.dump();
}

TEST_F(StudioTest, EventDatesShowAndReadAsLocalTime) {
  // The start of 03:04 UTC plus 5:30 must show as 08:34. The end typed as 20:00 on 3 January must
  // go out as 14:30 UTC the same day. Clearing the calls just before the form's handler runs
  // leaves only its own request to compare.
  const auto seen = page(
      "show({ starts: Date.UTC(2030, 0, 2, 3, 4) / 1000 }, " + kPublishTab + ");"
      "const form = document.querySelector('#view [data-form=dates]');"
      "const shown = [...form.querySelectorAll('input')].map(i => [i.name, i.type, i.value]);"
      "form.querySelector('[name=ends]').value = '2030-01-03T20:00'; probe.calls = [];"
      "await probe.actions.forms.dates(form);"
      "return { offset: new Date(Date.UTC(2030, 0, 2)).getTimezoneOffset(), shown,"
      " sent: probe.called('editPublication'),"
      " expected: [Date.UTC(2030, 0, 2, 3, 4) / 1000, Date.UTC(2030, 0, 3, 14, 30) / 1000] };");
  // The program runs in the suite's zone, not in UTC.
  ASSERT_EQ(seen["offset"], -330) << seen.dump();
  EXPECT_EQ(seen["shown"], json::parse(R"([["starts","datetime-local","2030-01-02T08:34"],
                                           ["ends","datetime-local",""]])"));
  // Both dates are expected although only the end was edited, so the untouched start must survive
  // the trip through its field. The field shows whole minutes, and the sample start has no odd
  // seconds to lose.
  const json changes = {{"starts", seen["expected"][0]}, {"ends", seen["expected"][1]}};
  // The arrays are spelled out because nlohmann::json would read a braced pair that begins with a
  // string, inside another brace, as an object entry.
  const json sent = json::array({json::array({"r1", changes})});
  EXPECT_EQ(seen["sent"], sent) << seen.dump();
}
