// Names, pictures and dates from outside the page, in the real window: a skin
// picture that fails, names too long or turned around by a direction
// override, dates that are no dates and date fields left empty.
#include <gtest/gtest.h>

#include "tests/window/page_session.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

class OutsideTextTest : public ProbeSuite {
 protected:
  static void SetUpTestSuite() { start_creator_with("alpha", "Alpha"); }
  void SetUp() override {
    ProbeSuite::SetUp();
    // The suite's program has no creator key: the start-up's studio call
    // takes the creator's access away, which these tests do not depend on.
    page("Object.assign(probe.state.state.settings, { creator: true, creatorAccess: true }); return null;");
  }
};

// Shows instance "alpha" alone, named `name`, on `route`.
std::string show_named(const std::string& name, const std::string& route) {
  return "const { state } = probe.state; const alpha = state.instances.find(i => i.id === 'alpha');"
         "alpha.name = " +
         json(name).dump() + "; state.instances = [alpha]; state.route = " + route +
         "; probe.render.render(); await probe.frames();";
}

// Whether a press at the middle of the element reaches it: on screen, inside
// the view and not covered.
const std::string kReachable =
    "const reachable = (e) => { if (!e) return false; const r = e.getBoundingClientRect();"
    "  const view = document.getElementById('view').getBoundingClientRect();"
    "  const x = r.left + r.width / 2, y = r.top + r.height / 2;"
    "  return r.width > 0 && r.left >= view.left && r.right <= view.right && "
    "e.contains(document.elementFromPoint(x, y)); };";

}  // namespace

TEST_F(OutsideTextTest, AFaceWhosePictureFailsShowsTheInitial) {
  const auto seen = page(
      "const { state } = probe.state; const canvas = document.createElement('canvas'); canvas.width = 64; "
      "canvas.height = 64;"
      "state.accounts = { active: 'a1', list: ["
      "  { id: 'a1', name: 'steve', skin: 'https://textures.minecraft.net/texture/0000' },"
      "  { id: 'a2', name: 'alex', skin: 'data:image/png;base64,bm90IGEgcGljdHVyZQ==' },"
      "  { id: 'a3', name: 'kai', skin: canvas.toDataURL('image/png') } ] };"
      "state.route = { view: 'accounts', id: null, tab: null }; probe.render.render();"
      "const faces = () => [...document.querySelectorAll('#side .face, #view .face')];"
      "const settled = () => [...document.querySelectorAll('.face-picture')].every(p => p.complete && "
      "p.naturalWidth > 0);"
      // Waits until only the picture that loads is left, ten seconds at most.
      "const until = Date.now() + 10000; while (!settled() && Date.now() < until) await probe.frames();"
      "const read = () => faces().map(f => f.classList.contains('face-empty') ? f.textContent : 'skin');"
      "const first = read(); probe.render.render();"
      "return { first, redrawn: read(), pictures: document.querySelectorAll('.face-picture').length };");
  // The side bar's active account, then the list.
  EXPECT_EQ(seen,
            json::parse(R"({"first":["S","S","A","skin"],"redrawn":["S","S","A","skin"],"pictures":1})"))
      << seen.dump();
  save_screenshot(*session_, "faces-that-fail");
}

TEST_F(OutsideTextTest, ALongNameIsCutAfterThreeLinesInTheHeroAndTheHead) {
  const std::string name =
      "The Long Voyage of the Imported Modpack Whose Creator Never Heard of a Short Name At All!!";
  ASSERT_EQ(name.size(), 90u);
  const std::string measure =
      "const title = document.querySelector(place + ' .logo'); const line = "
      "parseFloat(getComputedStyle(title).lineHeight);"
      "const box = title.getBoundingClientRect(); const view = document.getElementById('view');"
      "return { lines: Math.round(box.height / line), title: title.title, cut: title.scrollHeight > "
      "title.clientHeight,"
      "  sideways: view.scrollWidth - view.clientWidth };";
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1120, 720}, {900, 600}}) {
    ASSERT_TRUE(session_->resize(width, height));
    SCOPED_TRACE(width);
    const auto hero =
        page(show_named(name, "{ view: 'home', id: null, tab: null }") + "const place = '.hero';" + measure);
    EXPECT_EQ(hero, json({{"lines", 3}, {"title", name}, {"cut", true}, {"sideways", 0}})) << hero.dump();
    // The hero keeps its buttons in sight.
    EXPECT_EQ(page(kReachable + "return reachable(document.querySelector('.hero [data-action=install], .hero "
                                "[data-action=play]'));"),
              true);
    save_screenshot(*session_, "long-name-hero-" + std::to_string(width));
    const auto head = page(show_named(name, "{ view: 'instance', id: 'alpha', tab: 'content' }") +
                           "const place = '.instance-head';" + measure);
    EXPECT_LE(head["lines"].get<int>(), 3) << head.dump();
    EXPECT_EQ(head["title"], name);
    EXPECT_EQ(head["sideways"], 0);
    save_screenshot(*session_, "long-name-head-" + std::to_string(width));
  }
  // Where the name is edited it is whole.
  EXPECT_EQ(
      page(
          "probe.state.state.naming = 'alpha'; probe.render.render(); const field = "
          "document.querySelector('.name-input');"
          "const value = field.value; probe.state.state.naming = null; probe.render.render(); return value;"),
      name);
}

TEST_F(OutsideTextTest, ALongWordBreaksAndKeepsTheButtonsWithinReach) {
  ASSERT_TRUE(session_->resize(900, 600));
  std::string marks = "Z";
  for (int i = 0; i < 150; ++i) marks += "\u0336\u0301";
  const std::vector<std::string> names = {std::string(400, 'W'), marks + std::string(60, 'x') + marks};
  for (const auto& name : names) {
    const auto seen =
        page(show_named(name, "{ view: 'instance', id: 'alpha', tab: 'content' }") + kReachable +
             "const view = document.getElementById('view');"
             "return { sideways: view.scrollWidth - view.clientWidth,"
             "  rename: reachable(document.querySelector('.edit-name')),"
             "  play: reachable(document.querySelector('.instance-head .play .button')),"
             "  tabs: reachable(document.querySelector('.tabs button:last-child')) };");
    EXPECT_EQ(seen, json::parse(R"({"sideways":0,"rename":true,"play":true,"tabs":true})")) << seen.dump();
  }
  save_screenshot(*session_, "long-word-head");
  // Lists and the home view too.
  const auto lists = page(
      show_named(names[0], "{ view: 'home', id: null, tab: null }") +
      "const view = document.getElementById('view'); const home = view.scrollWidth - view.clientWidth;"
      "state.route = { view: 'library', id: null, tab: null }; probe.render.render(); await probe.frames();"
      "return [home, view.scrollWidth - view.clientWidth];");
  EXPECT_EQ(lists, json::parse("[0,0]"));
  ASSERT_TRUE(session_->resize(1120, 720));
}

TEST_F(OutsideTextTest, APlayerNameOf300CharactersLeavesEveryAccountsButtonsWithinReach) {
  for (const std::string& name : {std::string(300, 'N'), [] {
                                    std::string spaced;
                                    for (int i = 0; i < 30; ++i) spaced += "Player nam";
                                    return spaced;
                                  }()}) {
    const auto seen = page(
        "const { state } = probe.state; state.accounts = { active: 'a1', list: ["
        "  { id: 'a1', name: " +
        json(name).dump() + ", skin: null }, { id: 'a2', name: " + json(name).dump() +
        ", skin: null }, { id: 'a3', name: 'Steve', skin: null } ] };"
        "state.route = { view: 'accounts', id: null, tab: null }; probe.render.render(); await "
        "probe.frames();" +
        kReachable +
        "const rows = [...document.querySelectorAll('#view .list > *')];"
        "return { buttons: rows.flatMap(r => [...r.querySelectorAll('.button')].map(reachable)),"
        "  names: rows.map(r => r.querySelector('.text').title === r.querySelector('strong').textContent),"
        "  rows: rows.map(r => Math.round(r.getBoundingClientRect().height) <= 70) };");
    // The active account has Remove only; the others Use and Remove.
    EXPECT_EQ(
        seen,
        json::parse(
            R"({"buttons":[true,true,true,true,true],"names":[true,true,true],"rows":[true,true,true]})"))
        << seen.dump();
  }
  save_screenshot(*session_, "long-player-names");
}

// A name holding a right-to-left override turns itself around, never the
// page's words after it: each letter of those words lies right of the last.
TEST_F(OutsideTextTest, ADirectionOverrideInANameStaysInsideTheName) {
  const std::string in_order =
      "const inOrder = (root, words) => { const walker = document.createTreeWalker(root, "
      "NodeFilter.SHOW_TEXT);"
      "  for (let node = walker.nextNode(); node; node = walker.nextNode()) {"
      "    const at = node.data.indexOf(words); if (at < 0) continue; const xs = [];"
      "    for (let i = at; i < at + words.length; i++) { const range = document.createRange();"
      "      range.setStart(node, i); range.setEnd(node, i + 1); "
      "xs.push(range.getBoundingClientRect().left); }"
      "    return xs.every((x, i) => i === 0 || x > xs[i - 1]); }"
      "  return null; };";
  const auto toasts =
      page(in_order +
           "const { dialogs, i18n } = probe; const name = '\\u202Eevil';"
           "dialogs.toast(i18n.sentence('imported', { name })); "
           "dialogs.toast(i18n.sentence('releaseChanged', { name, version: name }));"
           "await probe.frames(); const shown = [...document.querySelectorAll('#toasts .toast p')];"
           "return [inOrder(shown[0], 'was imported'), inOrder(shown[1], 'changed to')];");
  EXPECT_EQ(toasts, json::parse("[true,true]"));
  // The details line of the instance head and the summaries of the home view.
  const auto lines =
      page(in_order +
           "const { state } = probe.state; const alpha = state.instances.find(i => i.id === 'alpha');"
           "alpha.minecraft = '1.21\\u202E'; alpha.loader = { kind: 'fabric', version: '0.16\\u202E' };"
           "state.route = { view: 'instance', id: 'alpha', tab: 'content' }; probe.render.render();"
           "const details = document.querySelector('.instance-head .details');"
           "const head = [inOrder(details, 'Fabric'), inOrder(details, 'Never played')];"
           "state.route = { view: 'home', id: null, tab: null }; probe.render.render();"
           "return { head, hero: document.querySelector('.hero "
           "small').innerHTML.includes('<bdi>1.21\\u202E</bdi>') };");
  EXPECT_EQ(lines, json::parse(R"({"head":[true,true],"hero":true})")) << lines.dump();
  save_screenshot(*session_, "direction-override");
}

TEST_F(OutsideTextTest, AReleaseWhoseDateIsNoDateStillListsEveryVersion) {
  const auto seen = page(
      "const releases = [{ id: 'r1', number: '0.6.1', channel: 'release', date: 'soon', changelog: '', "
      "current: false },"
      "  { id: 'r2', number: '0.6.0', channel: 'beta', date: '2024-03-05T12:00:00Z', changelog: 'Fixes', "
      "current: false }];"
      "const chosen = probe.dialogs.chooseRelease({ title: 'Sodium' }, Promise.resolve(releases));"
      "await probe.settled(); await probe.frames();"
      "const entries = [...document.querySelectorAll('#dialog .entry')].map(e => "
      "[e.querySelector('strong').textContent,"
      "  e.querySelector('small').textContent]);"
      "document.getElementById('dialog').close(); await chosen;"
      "return { entries, errors: probe.toasts().filter(t => t.error).length };");
  EXPECT_EQ(seen, json::parse(R"({"entries":[["0.6.1",""],["0.6.0","Mar 5, 2024"]],"errors":0})"))
      << seen.dump();
}

// WebKit draws an empty date-and-time field as today's date greyed out; the
// page leaves it blank until it is focused. Read from the pixels of a row
// across the field: one colour when empty, the text's colours when not.
TEST_F(OutsideTextTest, AnEmptyDateFieldLooksEmpty) {
  page(
      "const { state } = probe.state; const alpha = state.instances.find(i => i.id === 'alpha');"
      "alpha.publication = { id: 'r1' }; state.instances = [alpha];"
      "state.studio = { loaded: true, shareable: { id: 'alpha', list: [] }, creator: { team: 'Team', "
      "instances: [{ id: 'r1',"
      "  title: 'Alpha', loader: 'fabric', minecraft: '1.21.1', members: 1, state: 'live', inReview: false, "
      "published: true,"
      "  visibility: 'public', codes: [], allowed: [], starts: 1893456000, ends: null }] } };"
      "state.route = { view: 'instance', id: 'alpha', tab: 'publish' }; probe.render.render();"
      "document.querySelector('[name=ends]').scrollIntoView({ block: 'center' }); return null;");
  // The field's inside, less its padding and the space WebKit keeps for a picker.
  const auto colours_in = [&](const std::string& field, const std::string& shot) {
    const auto box =
        page("const r = document.querySelector('[name=" + field +
             "]').getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round);");
    const std::string png = save_screenshot(*session_, "date-field-" + shot);
    return colour_count(png, box[0].get<int>() + 12, box[1].get<int>() + 8, box[2].get<int>() - 60,
                        box[3].get<int>() - 16);
  };
  const auto marks = page(
      "return ['starts', 'ends'].map(n => "
      "document.querySelector(`[name=${n}]`).hasAttribute('data-empty'));");
  EXPECT_EQ(marks, json::parse("[false,true]"));
  EXPECT_GT(colours_in("starts", "set"), 4u);
  EXPECT_EQ(colours_in("ends", "empty"), 1u);
  // Focused, it shows its fields to type into; given a value, it is no longer marked.
  page("document.querySelector('[name=ends]').focus(); return null;");
  EXPECT_GT(colours_in("ends", "empty-focused"), 4u);
  const auto typed = page(
      "const field = document.querySelector('[name=ends]'); field.value = '2030-01-02T03:04';"
      "field.dispatchEvent(new Event('input', { bubbles: true })); field.blur(); const marked = "
      "field.hasAttribute('data-empty');"
      "field.value = ''; field.dispatchEvent(new Event('input', { bubbles: true }));"
      "return [marked, field.hasAttribute('data-empty')];");
  EXPECT_EQ(typed, json::parse("[false,true]"));
  // A redraw keeps a value typed but not yet saved, and its mark with it.
  const auto kept = page(
      "const field = document.querySelector('[name=ends]'); field.value = '2030-01-02T03:04';"
      "field.dispatchEvent(new Event('input', { bubbles: true })); probe.render.render();"
      "const again = document.querySelector('[name=ends]'); return [again.value, "
      "again.hasAttribute('data-empty')];");
  EXPECT_EQ(kept, json::parse(R"(["2030-01-02T03:04",false])"));
}

// A name that opens an isolate and never closes it, or turns itself around,
// stays between the words the page puts around it: in the delete dialog's
// title, in the toast that says it was deleted and in the instance's details.
TEST_F(OutsideTextTest, AnUnclosedIsolateInANameStaysBetweenThePagesWords) {
  // Whether the text just before the name's isolate ends left of it, and the
  // text just after begins right of it.
  const std::string between =
      "const boxes = (node) => { const r = document.createRange(); r.selectNodeContents(node);"
      "  return [...r.getClientRects()].filter((b) => b.width > 0); };"
      "const between = (root) => { const bdi = root?.querySelector('bdi'); if (!bdi) return null;"
      "  const name = boxes(bdi), left = Math.min(...name.map((b) => b.left)), right = "
      "Math.max(...name.map((b) => "
      "b.right));"
      "  const before = bdi.previousSibling, after = bdi.nextSibling;"
      "  return [before ? Math.max(...boxes(before).map((b) => b.right)) <= left + 0.5 : null,"
      "    after ? Math.min(...boxes(after).map((b) => b.left)) >= right - 0.5 : null]; };";
  const std::vector<std::string> names = {"\u202Eevil", "\u2066\u202Eevil", "\u2066\u202E\u0627\u0644x",
                                          "\u2067\u0627\u0644"};
  for (const auto& name : names) {
    SCOPED_TRACE(json(name).dump());
    const auto seen = page(
        between + "probe.stub({ deleteInstance: { answer: null }, cleanUp: { answer: null } });" +
        "const { state } = probe.state; const alpha = state.instances.find(i => i.id === 'alpha');"
        "alpha.name = " +
        json(name).dump() +
        "; alpha.minecraft = alpha.name; state.route = { view: 'instance', id: 'alpha', tab: 'content' };"
        "probe.render.render(); await probe.frames();"
        "const details = between(document.querySelector('.instance-head .details'));"
        "const done = probe.actions.actions['delete-instance']({ id: 'alpha' });"
        "const until = Date.now() + 5000;"
        "while (!document.querySelector('#dialog[open] h2') && Date.now() < until) await probe.frames();"
        "const title = between(document.querySelector('#dialog h2'));"
        "document.querySelector('#dialog button[value=accept]').click(); await done; await probe.frames();"
        "const toast = [...document.querySelectorAll('#toasts .toast p')].find((p) => "
        "p.textContent.includes('was "
        "deleted'));"
        "return { details, title, toast: between(toast) };");
    EXPECT_EQ(seen, json::parse(R"({"details":[true,true],"title":[true,true],"toast":[true,true]})"))
        << seen.dump();
    page("document.getElementById('toasts').replaceChildren(); return null;");
  }
}

// Names past every field's limit, as only a hand-edited instance.json has:
// 5,000 characters with and without a break, and one letter under 240
// combining marks.
std::vector<std::string> names_past_the_limits() {
  std::string marks = "Z";
  for (int i = 0; i < 240; ++i) marks += "\u0301";
  std::string words;
  while (words.size() < 5000) words += "Voyage ";
  // Marks the page's fonts do not have are drawn side by side.
  std::string undrawn = "Z";
  for (int i = 0; i < 240; ++i) undrawn += "\u20E3";
  return {std::string(5000, 'W'), words.substr(0, 5000), marks, undrawn};
}

// No view the name shows in is wider than the window, and the name's edit
// button stays where a press reaches it.
TEST_F(OutsideTextTest, ANamePastEveryLimitLeavesEveryViewWithinTheWindow) {
  ASSERT_TRUE(session_->resize(900, 600));
  const std::string sideways =
      "const view = document.getElementById('view');"
      "const sideways = () => [view.scrollWidth - view.clientWidth, document.documentElement.scrollWidth - "
      "innerWidth,"
      "  document.body.scrollWidth - innerWidth];";
  for (const auto& name : names_past_the_limits()) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    const auto seen = page(
        show_named(name, "{ view: 'home', id: null, tab: null }") + kReachable + sideways +
        "state.albums = [{ id: 'alpha', name: alpha.name, deleted: false, captures: [{ file: 'a.png', taken: "
        "1 }] "
        "}];"
        "state.studio = { loaded: true, creator: { team: 'Team', instances: [] }, shareable: { id: null, "
        "list: [] } };"
        "const routes = [['home'], ['library'], ['captures'], ['creator'],"
        "  ...['content', 'look', 'publish', 'captures', 'options'].map((tab) => ['instance', tab])];"
        "const out = {};"
        "for (const [view, tab] of routes) { state.route = { view, id: view === 'instance' ? 'alpha' : null, "
        "tab: "
        "tab ?? null };"
        "  probe.render.render(); await probe.frames(); out[tab ? `${view}.${tab}` : view] = sideways(); }"
        "state.route = { view: 'instance', id: 'alpha', tab: 'content' }; probe.render.render(); await "
        "probe.frames();"
        "out.rename = reachable(document.querySelector('.edit-name'));"
        "out.play = reachable(document.querySelector('.instance-head .play .button'));"
        "state.albums = []; return out;");
    for (const char* route : {"home", "library", "captures", "creator", "instance.content", "instance.look",
                              "instance.publish", "instance.captures", "instance.options"}) {
      EXPECT_EQ(seen[route], json::parse("[0,0,0]")) << route << " " << seen.dump();
    }
    EXPECT_EQ(seen["rename"], true) << seen.dump();
    EXPECT_EQ(seen["play"], true) << seen.dump();
    save_screenshot(*session_, "name-past-the-limits-" + std::to_string(name.size()));
  }
  ASSERT_TRUE(session_->resize(1120, 720));
}

// A toast naming it is cut after a few lines with the whole text as its
// tooltip, stays below the title bar's window buttons and leaves the toasts
// before it in the window.
TEST_F(OutsideTextTest, AToastNamingANamePastEveryLimitStaysAFewLinesBelowTheWindowButtons) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{900, 600}, {1120, 720}}) {
    ASSERT_TRUE(session_->resize(width, height));
    for (const auto& name : names_past_the_limits()) {
      SCOPED_TRACE(std::to_string(width) + " " + std::to_string(name.size()) + " bytes");
      const auto seen =
          page("const { dialogs, i18n } = probe; const name = " + json(name).dump() +
               ";"
               "document.getElementById('toasts').replaceChildren();"
               "dialogs.toast('Saved.'); dialogs.showError({ code: 'network', detail: name });"
               "dialogs.toast(i18n.sentence('deleted', { name }), { error: true }); await probe.frames();"
               "const buttons = document.getElementById('window-buttons').getBoundingClientRect();"
               "const shown = [...document.querySelectorAll('#toasts .toast')].map((toast) => "
               "toast.getBoundingClientRect());"
               "const last = document.querySelectorAll('#toasts .toast p')[2];"
               "const lines = Math.round(last.getBoundingClientRect().height / "
               "parseFloat(getComputedStyle(last).lineHeight));"
               "return { count: shown.length, lines, whole: last.title === last.textContent && "
               "last.textContent.includes(name),"
               "  below: shown.every((box) => box.top >= buttons.bottom),"
               "  inside: shown.every((box) => box.left >= 0 && box.right <= innerWidth && box.bottom <= "
               "innerHeight),"
               "  tall: shown.map((box) => Math.round(box.height)) };");
      EXPECT_EQ(seen["count"], 3) << seen.dump();
      EXPECT_LE(seen["lines"].get<int>(), 4) << seen.dump();
      EXPECT_EQ(seen["whole"], true) << seen.dump();
      EXPECT_EQ(seen["below"], true) << seen.dump();
      EXPECT_EQ(seen["inside"], true) << seen.dump();
      for (const auto& tall : seen["tall"]) EXPECT_LE(tall.get<int>(), 160) << seen.dump();
    }
    save_screenshot(*session_, "toast-past-the-limits-" + std::to_string(width));
  }
  ASSERT_TRUE(session_->resize(1120, 720));
  page("document.getElementById('toasts').replaceChildren(); return null;");
}
