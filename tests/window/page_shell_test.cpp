// The page's shell in the real window: start-up, rendering, jobs, the drop
// routing and the document-wide listeners. Scripted answers come from a stub
// bridge in the page (page_probe.js) that replaces chosen command wrappers.
#include <gtest/gtest.h>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// Put into markup unescaped, the leading quote and bracket would close an attribute and its tag,
// and the rest would become a real img element. The first character matters too:
// NamesWithMarkupShowLiterally expects it in the account's face.
const std::string kHostile = R"("><img src=x onerror=alert(1)>)";

// One program for the whole suite: a creator with an active account and one
// local instance, both named with markup.
class ShellTest : public ProbeSuite {
 protected:
  static void SetUpTestSuite() {
    start([](const std::filesystem::path& data) {
      write_text(data / "settings.json",
                 R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
      // The extra pair of braces makes "list" an array holding one account object. The name goes
      // through dump() so that its quotes are escaped; pasted into a raw string like the settings
      // above, it would end the JSON string early.
      write_text(
          data / "accounts.json",
          json{{"active", "acc"}, {"list", {{{"id", "acc"}, {"name", kHostile}, {"skin", nullptr}}}}}.dump());
      save_sample_instance(data, "hostile", kHostile);
    });
  }
};

}  // namespace

TEST_F(ShellTest, StartUpRunsItsStepsInOrderAndShowsTheWindowLast) {
  // A mark that was not taken reads as -1, so a missing step shows up as a negative time and not
  // as a script error.
  const auto marks = page(
      "const at = (n) => performance.getEntriesByName(n)[0]?.startTime ?? -1;"
      "return ['vantorel:listening', 'vantorel:bootstrap', 'vantorel:rendered', 'vantorel:shown',"
      "        'vantorel:visibility:visible'].map(at);");
  ASSERT_EQ(marks.size(), 5u);
  // The loop leaves out the fifth mark, visibility. A missing one is still caught below: it would
  // read -1, which cannot be at or after the "rendered" mark, itself checked here to be 0 or more.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_GE(marks[i].get<double>(), 0) << i;
  // The marks are taken at the page's clock resolution (about a millisecond), so
  // two steps in a row may carry the same time; the order is what counts.
  EXPECT_LE(marks[0].get<double>(), marks[1].get<double>());
  EXPECT_LE(marks[1].get<double>(), marks[2].get<double>());
  EXPECT_LE(marks[2].get<double>(), marks[3].get<double>());
  EXPECT_LE(marks[2].get<double>(), marks[4].get<double>())
      << "the window was visible before the first render";
  EXPECT_EQ(page("return document.documentElement.lang"), "en");
  // The side navigation of creator mode, in order, with the current view marked.
  EXPECT_EQ(
      page("return [...document.querySelectorAll('#side button')].map(b => b.dataset.view ?? "
           "b.dataset.action)"),
      json::parse(R"(["home","library","creator","skins","captures","open-page","settings","accounts"])"));
  EXPECT_EQ(page("return document.querySelector('#side [aria-current=page]').dataset.view"), "home");
  // textContent joins the footer's pieces with nothing between them, hence "0.1.6Created". The
  // version is written out, so this expectation has to change together with the version the footer
  // shows.
  EXPECT_EQ(page("return document.querySelector('#side footer').textContent"),
            "Version 0.1.6Created by Mirobel Projects");
  EXPECT_EQ(page("return document.querySelector('#view .hero h1').textContent"), kHostile);
  EXPECT_EQ(page("return getComputedStyle(document.body).fontFamily.startsWith('Figtree')"), true);
  // Both font files are served and decode, with the weights the styles ask for.
  EXPECT_EQ(page("const faces = await Promise.all([...document.fonts].map(f => f.load()));"
                 "return faces.map(f => [f.family, f.weight, f.status]).sort()"),
            json::parse(R"([["Bricolage Grotesque","200 800","loaded"],["Figtree","300 900","loaded"]])"));
  save_screenshot(*session_, "shell-home");
}

TEST_F(ShellTest, NamesWithMarkupShowLiterally) {
  EXPECT_EQ(page("return document.querySelector('#side .profile strong').textContent"), kHostile);
  // The face holds a single character, the first of the account's name, which for kHostile is a
  // double quote. The account was written with a null skin.
  EXPECT_EQ(page("return document.querySelector('.profile .face').textContent"), "\"");
  // The fragments that print an instance's name, and a toast that names it.
  page(
      "const [instance] = probe.state.state.instances;"
      "probe.view(() => probe.html.html`<div id=probe>${probe.parts.tile(instance)}"
      "<p>${probe.parts.summary(instance)}</p>${probe.parts.art(instance)}</div>`);"
      "probe.stub({ install: { answer: null }, instances: { answer: [instance] }, albums: { answer: [] } });"
      "await probe.actions.actions.install({ id: instance.id }); return null;");
  EXPECT_EQ(page("return document.querySelector('#probe p').textContent"), "Vanilla 1.20.1");
  // The install stub answers null, which counts as success, so the one toast is not an error. The
  // name stands between typographic quotes and is compared whole, markup included.
  EXPECT_EQ(page("return probe.toasts()"),
            json::array({{{"text", "“" + kHostile + "” is ready to play."}, {"error", false}}}));
  // Searches the whole document, so the side navigation, the probe's fragments and the toast are
  // covered at once. One img with the source x, or one without a source, would mean that a name
  // was parsed as an element.
  EXPECT_EQ(page("return document.querySelectorAll('img[src=x], img:not([src])').length"), 0);
  save_screenshot(*session_, "shell-hostile-names");
}

// Each field the test touches is moved away from its default before the redraw, so a field rebuilt
// from the markup alone would show. The two checkboxes share the name "folder" and swap their
// ticks, which a restore that goes by name alone would get wrong.
TEST_F(ShellTest, RenderKeepsFocusCaretAndUnsavedFields) {
  page(
      "probe.view(() => probe.html.html`<form data-form=probe data-id=a>"
      "<input name=query value=default><input type=checkbox name=folder value=mods>"
      "<input type=checkbox name=folder value=saves checked><select "
      "name=kind><option>mod<option>shader</select>"
      "<input name=untouched value=same></form>`);"
      "const form = document.querySelector('[data-form=probe]');"
      "form.query.value = 'typed words'; form.folder[0].checked = true; form.folder[1].checked = false;"
      "form.kind.value = 'shader'; form.query.focus(); form.query.setSelectionRange(5, 5);"
      "form.query.marked = true; probe.render.render(); return null;");
  // `marked` is a plain property on the input's node and not part of the markup, so its absence
  // proves the redraw replaced the node. The typed text, the focus and the caret at 5 must
  // therefore have been carried over to the new one.
  EXPECT_EQ(page("const form = document.querySelector('[data-form=probe]');"
                 "return { redrawn: !form.query.marked, query: form.query.value, ticks: "
                 "[...form.folder].map(b => b.checked),"
                 " kind: form.kind.value, untouched: form.untouched.value, focused: document.activeElement "
                 "=== form.query,"
                 " caret: form.query.selectionStart };"),
            json::parse(R"({"redrawn":true,"query":"typed words","ticks":[true,false],"kind":"shader",
                            "untouched":"same","focused":true,"caret":5})"));
  // A reset form is back at its defaults and stays there.
  EXPECT_EQ(page("document.querySelector('[data-form=probe]').reset(); probe.render.render();"
                 "return document.querySelector('[data-form=probe]').query.value"),
            "default");
  // Focus in a dialog is never moved into a look-alike field of the view.
  EXPECT_EQ(page("const dialog = document.getElementById('dialog');"
                 "dialog.innerHTML = '<form data-form=probe data-id=a><input name=query></form>'; "
                 "dialog.showModal();"
                 "dialog.querySelector('input').focus(); probe.render.render();"
                 "return dialog.contains(document.activeElement)"),
            true);
}

// A redraw touches only what changed: the rows whose markup is the same keep
// their nodes, so a long list changed in one row is restyled in one row, and
// the region ends up exactly as its markup says.
TEST_F(ShellTest, ARedrawKeepsTheNodesOfWhatDidNotChange) {
  // `rows` sits on window because the view's function reads it again at every redraw, also in the
  // later page calls. Rows A and C are compared by the identity of their text nodes; B is left out
  // since its title changes. The final markup is compared with a template parsed from the same
  // text, so that both sides have passed through the HTML parser and differ in no quoting.
  const auto seen = page(
      "window.rows = [{ title: 'A', on: true }, { title: 'B', on: true }, { title: 'C', on: false }];"
      "const markup = () => probe.html.html`<div class=list>${rows.map((row) => probe.html.html`<div "
      "class=\"${row.on ? 'item' : 'item off'}\">"
      "<strong>${row.title}</strong><input type=checkbox data-change=probe ${row.on && "
      "probe.html.html`checked`}></div>`)}</div>`;"
      "probe.view(markup); const before = [...document.querySelectorAll('#view .item strong')].map((s) => "
      "s.firstChild);"
      "rows[1] = { title: 'B2', on: false }; probe.render.render();"
      "const after = [...document.querySelectorAll('#view .item strong')].map((s) => s.firstChild);"
      "const fresh = document.createElement('template'); fresh.innerHTML = markup().text;"
      "return { kept: [0, 2].map((i) => after[i] === before[i]), texts: after.map((t) => t.nodeValue),"
      " ticks: [...document.querySelectorAll('#view .item input')].map((b) => b.checked),"
      " same: document.getElementById('view').innerHTML === fresh.innerHTML };");
  // Row B becomes B2 and is switched off, so its class turns into "item off". The .item selector
  // still matches it, which is why three texts and three ticks come back, with the second tick now
  // false.
  EXPECT_EQ(
      seen,
      json::parse(R"({"kept":[true,true],"texts":["A","B2","C"],"ticks":[true,false,false],"same":true})"))
      << seen.dump();
  // A switch the user flipped is drawn again as the state says, and a handler
  // holding it still reads what the user chose.
  EXPECT_EQ(page("const box = document.querySelectorAll('#view .item input')[0]; box.checked = false;"
                 "probe.render.render(); const drawn = document.querySelectorAll('#view .item input')[0];"
                 "return [box.checked, drawn.checked, box === drawn]"),
            json::parse("[false,true,false]"));
  // What other code changed in a region is drawn back as the markup says.
  EXPECT_EQ(page("document.querySelector('#view .item').remove();"
                 "document.querySelector('#view .item strong').textContent = 'changed';"
                 "probe.render.render(); return [...document.querySelectorAll('#view .item strong')].map((s) "
                 "=> s.textContent)"),
            json::parse(R"(["A","B2","C"])"));
}

// The watch on a region keeps what other code changed until the next redraw,
// however many tasks later it comes.
TEST_F(ShellTest, WhatOtherCodeChangedInAnEarlierTaskIsDrawnBackByTheNextRedraw) {
  // The markup is the same at every redraw here, so comparing old and new markup alone would find
  // nothing to do. The test changes a text, removes a node and replaces a class, and waits after
  // each so that the change belongs to an earlier task than the redraw. The last step makes no
  // change and expects the text node to survive, which rules out a redraw that simply rebuilds
  // everything.
  const auto seen = page(
      "const cards = ['A', 'B', 'C'];"
      "const markup = () => probe.html.html`<div class=cards>${cards.map((c) => probe.html.html`<div "
      "class=card><strong>${c}</strong></div>`)}</div>`;"
      "probe.view(markup); const titles = () => [...document.querySelectorAll('#view .card strong')].map((s) "
      "=> s.textContent);"
      "document.querySelector('#view .card strong').textContent = 'changed'; await probe.settled(); await "
      "probe.frames();"
      "probe.render.render(); const retitled = titles();"
      "document.querySelector('#view .card').remove(); await probe.settled();"
      "probe.render.render(); const removed = titles();"
      "document.querySelector('#view .cards').setAttribute('class', 'other'); await probe.settled();"
      "probe.render.render(); const restyled = document.querySelectorAll('#view .cards').length;"
      // Nothing changed since: the redraw leaves the nodes as they are.
      "const node = document.querySelector('#view .card strong').firstChild; await probe.settled(); "
      "probe.render.render();"
      "return { retitled, removed, restyled, kept: document.querySelector('#view .card strong').firstChild "
      "=== node };");
  EXPECT_EQ(seen,
            json::parse(R"({"retitled":["A","B","C"],"removed":["A","B","C"],"restyled":1,"kept":true})"))
      << seen.dump();
}

// Calling focus() on an element inside an inert subtree does nothing, so the attempt shows that
// the attribute takes effect and is not merely set.
TEST_F(ShellTest, TheShellIsInertUntilTheWelcomeIsDone) {
  EXPECT_EQ(page("probe.state.state.settings.welcomed = false; probe.render.render();"
                 "const home = document.querySelector('#side [data-view=home]'); home.focus();"
                 "return { inert: document.querySelector('.shell').inert, focused: document.activeElement "
                 "=== home }"),
            json::parse(R"({"inert":true,"focused":false})"));
  // The same script with the flag turned on shows that the shell is released again. It also puts
  // back the value written by SetUpTestSuite, which matters because the suite shares one program.
  EXPECT_EQ(page("probe.state.state.settings.welcomed = true; probe.render.render();"
                 "const home = document.querySelector('#side [data-view=home]'); home.focus();"
                 "return { inert: document.querySelector('.shell').inert, focused: document.activeElement "
                 "=== home }"),
            json::parse(R"({"inert":false,"focused":true})"));
}

TEST_F(ShellTest, ASecondJobUnderARunningKeyIsRefused) {
  // The play stub stays pending, so the first job is still running when the second call is made.
  // The second is awaited before the stub is resolved: if it queued behind the first instead of
  // being refused, this script would not finish. The job's entry is also read while the first one
  // runs.
  const auto answers = page(
      "probe.stub({ play: { pending: true }, instances: { answer: [] }, albums: { answer: [] } });"
      "const { runJob } = probe.jobs;"
      "const first = runJob('a', () => probe.api.api.play('a'));"
      "const second = await runJob('a', () => probe.api.api.play('a'));"
      "const running = probe.state.state.jobs.get('a');"
      "probe.pending.play.resolve(null);"
      "return { second, first: await first, running, plays: probe.called('play').length,"
      "         refreshed: probe.called('instances').length, left: probe.state.state.jobs.size };");
  // A refused job answers null and a finished one true. One call of play and one refresh show that
  // the refused job did no work of its own, and an empty job map that the key is free again.
  EXPECT_EQ(answers, json::parse(R"({"second":null,"first":true,"plays":1,"refreshed":1,"left":0,
                                     "running":{"stage":"preparing","done":0,"total":0}})"));
  // The refusal is silent: it is not reported as an error.
  EXPECT_EQ(page("return probe.toasts()"), json::array());
}

TEST_F(ShellTest, ProgressEventsMoveTheBarInPlace) {
  // The id has a space and quotes, so it only works where it is escaped or compared as a plain
  // string. The job's promise is kept on window, because a later page call awaits it and returning
  // it here would make this call wait for the pending install. The mark on the bar's node tells
  // later whether that node was kept.
  page(
      "const instance = { ...probe.state.state.instances[0], id: 'job \"1\"' };"
      "probe.view(() => probe.parts.playButton(instance));"
      "probe.stub({ install: { pending: true }, instances: { answer: [] }, albums: { answer: [] } });"
      "window.job = probe.jobs.runJob(instance.id, () => probe.api.api.install(instance.id, false));"
      "document.querySelector('.job').marked = true; return null;");
  // Run after each event to read the bar as drawn. The ratio is a CSS custom property, so it comes
  // back as text, such as "0.25". `same` turns false if the bar's node was replaced, which would
  // mean the event redrew it instead of updating it in place.
  const std::string read =
      "const bar = document.querySelector('.job'); return { same: bar.marked === true,"
      " text: bar.querySelector('.job-text').textContent, cancel: !bar.querySelector('.link').hidden,"
      " waiting: bar.querySelector('.track').classList.contains('waiting'),"
      " ratio: bar.querySelector('.track i').style.getPropertyValue('--ratio') };";
  // Before any event the total is 0, so there is no share to show: the track waits and the ratio
  // is 0.
  EXPECT_EQ(page(read),
            json::parse(R"({"same":true,"text":"Preparing…","cancel":true,"waiting":true,"ratio":"0"})"));
  page(
      "probe.deliver('progress', { id: 'job \"1\"', stage: 'downloading', done: 0, total: 0 }); return "
      "null;");
  // The stage alone has changed. With a total still at 0 the text names no amounts and the track
  // keeps waiting, so nothing is divided by zero.
  EXPECT_EQ(page(read),
            json::parse(R"({"same":true,"text":"Downloading","cancel":true,"waiting":true,"ratio":"0"})"));
  page(
      "probe.deliver('progress', { id: 'job \"1\"', stage: 'downloading', done: 1000000, total: 4000000 }); "
      "return null;");
  // 1000000 of 4000000 gives the ratio 0.25. The text counts a megabyte as 1000000 bytes, hence "1
  // MB / 4 MB".
  EXPECT_EQ(page(read),
            json::parse(R"({"same":true,"text":"Downloading 1 MB / 4 MB","cancel":true,"waiting":false,
                                        "ratio":"0.25"})"));
  // Events of jobs the page did not start change nothing.
  page(
      "probe.deliver('progress', { id: 'sign-in', stage: 'signingIn', done: 0, total: 0 });"
      "probe.deliver('progress', { id: 'job', stage: 'starting', done: 0, total: 0 }); return null;");
  // The id "job" is the beginning of the running job's id, so a match on part of an id would show
  // here. The event for "sign-in" must not add an entry either.
  EXPECT_EQ(page("return [...probe.state.state.jobs.keys()]"), json::array({"job \"1\""}));
  page("probe.deliver('progress', { id: 'job \"1\"', stage: 'starting', done: 0, total: 0 }); return null;");
  // In the starting stage the job can no longer be cancelled, so the link is hidden. The event's
  // total is 0 again, and the ratio has to fall back from 0.25 to 0 instead of keeping its last
  // value.
  EXPECT_EQ(page(read), json::parse(R"({"same":true,"text":"Opening Minecraft…","cancel":false,"waiting":true,
                                        "ratio":"0"})"));
  // Resolving the stub ends the install, and the promise kept on window then answers true as for
  // any job that succeeds.
  EXPECT_EQ(page("probe.pending.install.resolve(null); return await window.job"), true);
  EXPECT_EQ(page("return document.querySelectorAll('.job').length"), 0) << "the ended job's bar is gone";
  save_screenshot(*session_, "shell-job-bar");
}

TEST_F(ShellTest, AFailedJobShowsItsErrorByCodeAndStillRefreshes) {
  // One error code the install call is rejected with, the toasts it should leave and the view the
  // page should be on afterwards.
  struct Case {
    std::string code;
    json toasts;
    std::string view;
  };
  // A cancelled job stays silent, the two account errors lead to the accounts view, and a network
  // error leaves the user where they were. The network case has to stay last: the check after the
  // loop reads the detail under the toast that this case leaves behind.
  const std::vector<Case> cases = {
      {"cancelled", json::array(), "home"},
      {"sessionExpired",
       json::array({{{"text", "The session expired. Sign in again with this account."}, {"error", true}}}),
       "accounts"},
      {"noAccount",
       json::array({{{"text", "Sign in with an account that owns Minecraft."}, {"error", true}}}),
       "accounts"},
      {"network",
       json::array({{{"text", "Could not connect. Check your internet and try again."}, {"error", true}}}),
       "home"},
  };
  for (const auto& c : cases) {
    // Starts every case from the home view without toasts or recorded calls. Without this, the
    // move to accounts in one case would carry over to the next.
    ASSERT_EQ(
        page("probe.reset(); probe.state.state.route = { view: 'home', id: null, tab: null }; return true"),
        true);
    // dump() turns the code into a quoted literal that can be pasted into the script.
    const auto answer = page(
        "probe.stub({ install: { reject: { code: " + json(c.code).dump() +
        ", detail: 'd' } }, instances: { answer: [] }, albums: { answer: [] } });"
        "const answer = await probe.jobs.runJob('k', () => probe.api.api.install('k', false));"
        "return { answer, refreshed: probe.called('instances').length, view: probe.state.state.route.view,"
        "         drawn: document.querySelector('#side [aria-current=page]')?.dataset.view };");
    // `view` is the route in the state and `drawn` the button marked in the navigation, so a route
    // that changed without a redraw is caught. The parentheses around the json value keep the
    // commas in its braces from splitting the macro's arguments.
    EXPECT_EQ(answer, (json{{"answer", nullptr}, {"refreshed", 1}, {"view", c.view}, {"drawn", c.view}}))
        << c.code;
    EXPECT_EQ(page("return probe.toasts()"), c.toasts) << c.code;
  }
  // The detail of a code that needs one is offered under its summary.
  EXPECT_EQ(page("return document.querySelector('#toasts details pre')?.textContent"), "d");
}

TEST_F(ShellTest, DropsGoWhereTheRouteSays) {
  // One situation at the moment of the drop, and the calls it should lead to. Both lists hold one
  // entry per call, and each entry is that call's list of arguments.
  struct Case {
    std::string name;
    std::string setup;  // script run before the drop
    json imports;       // paths given to import
    json added;         // file lists given to add_files
  };
  const std::string three = R"(["/p/a.mrpack","/p/b.jar","/p/c.zip"])";
  // A script expression, not a value: it is pasted into the setups and evaluated in the page.
  const std::string local = "probe.state.state.instances[0]";
  // Home imports a.mrpack alone, while the content tab passes all three paths in a single call. A
  // dialog takes the drop just when it holds the pack picker. The arrays are spelled out with
  // json::array because a braced pair that starts with a string would be read as an object.
  const std::vector<Case> cases = {
      {"home imports the first path", "", json::array({json::array({"/p/a.mrpack"})}), json::array()},
      {"outside creator mode nothing", "probe.state.state.settings.creator = false;", json::array(),
       json::array()},
      {"content tab of a local instance adds all", "probe.load.go('instance', " + local + ".id, 'content');",
       json::array(), json::array({json::array({"hostile", json::parse(three)})})},
      {"look tab nothing", "probe.load.go('instance', " + local + ".id, 'look');", json::array(),
       json::array()},
      {"content tab of a joined instance nothing",
       "probe.state.state.instances.push({ ..." + local +
           ", id: 'joined', remote: { account: 'acc', visibility: 'public' } });"
           "probe.load.go('instance', 'joined', 'content');",
       json::array(), json::array()},
      {"a confirmation dialog keeps the drop out",
       "const d = document.getElementById('dialog'); d.innerHTML = '<form method=dialog><p>?</p></form>'; "
       "d.showModal();",
       json::array(), json::array()},
      {"the import dialog takes it",
       "const d = document.getElementById('dialog'); d.innerHTML = '<form><button type=button "
       "data-action=pick-pack data-kind=file>x</button></form>'; d.showModal();",
       json::array({json::array({"/p/a.mrpack"})}), json::array()},
  };
  for (const auto& c : cases) {
    // Undoes what an earlier case's setup left: creator mode is turned on again, joined instances
    // are removed and the route goes home. The case's own setup runs after that, so it has the
    // last word. The import stub rejects with "cancelled", and no toast is expected from it.
    ASSERT_EQ(page("probe.reset(); const { state } = probe.state; state.settings.creator = true;"
                   "state.instances = state.instances.filter(i => !i.remote);"
                   "state.route = { view: 'home', id: null, tab: null };"
                   "probe.stub({ import: { reject: { code: 'cancelled' } }, addFiles: { answer: [] },"
                   " content: { answer: [] }, remoteContents: { answer: {} }, instances: { answer: "
                   "state.instances }, albums: { answer: [] } });" +
                   c.setup + "return true;"),
              true)
        << c.name;
    // Plays a whole drag: enter, over, drop. The "dropping" class is read between enter and drop
    // and is expected in every case, also where the drop leads to nothing. The recorded calls are
    // read after the page has settled.
    const auto seen = page("probe.deliver('window:drag-drop', { type: 'enter', paths: " + three +
                           " });"
                           "const during = document.body.classList.contains('dropping');"
                           "probe.deliver('window:drag-drop', { type: 'over' });"
                           "probe.deliver('window:drag-drop', { type: 'drop', paths: " +
                           three +
                           " });"
                           "await probe.settled();"
                           "return { during, after: document.body.classList.contains('dropping'), imports: "
                           "probe.called('import'),"
                           "         added: probe.called('addFiles'), toasts: probe.toasts() };");
    EXPECT_EQ(seen, (json{{"during", true},
                          {"after", false},
                          {"imports", c.imports},
                          {"added", c.added},
                          {"toasts", json::array()}}))
        << c.name;
  }
}

TEST_F(ShellTest, ClicksReachTheirActionsAndAnUnknownOneShowsOneErrorToast) {
  // The click lands on the span inside the button, so the action has to be found on an enclosing
  // element and not on the event's target.
  page(
      "probe.view(() => probe.html.html`<button id=known data-action=go "
      "data-view=settings><span>in</span></button>"
      "<button id=unknown data-action=no-such-action>x</button>`);"
      "document.querySelector('#known span').click(); return null;");
  EXPECT_EQ(page("return probe.state.state.route.view"), "settings");
  // The click before this one moved to the settings view, so the button is drawn again before it
  // is clicked.
  page(
      "probe.view(() => probe.html.html`<button id=unknown data-action=no-such-action>x</button>`);"
      "document.getElementById('unknown').click(); await probe.settled(); return null;");
  EXPECT_EQ(page("return probe.toasts()"),
            json::array({{{"text", "Something went wrong."}, {"error", true}}}));
}

TEST_F(ShellTest, OnlyTextFieldsOfferAContextMenu) {
  page(
      "probe.view(() => probe.html.html`<p id=text>words</p><input id=field><textarea id=area></textarea>"
      "<button id=button>b</button>`); return null;");
  // The events must bubble to reach a listener on the document, and must be cancelable, or
  // preventDefault would have no effect and all four would read false.
  const auto prevented = page(
      "return ['text', 'field', 'area', 'button'].map((id) => {"
      " const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });"
      " document.getElementById(id).dispatchEvent(event); return event.defaultPrevented; });");
  // In the order text, field, area, button: true means the page suppressed the menu, false that it
  // is left to open.
  EXPECT_EQ(prevented, json::parse("[true,false,false,true]"));
}

TEST_F(ShellTest, AFormHandlerDisablesItsButtonUntilItEndsAndUnhandledFormsSubmitNatively) {
  // The handler's promise hands its reject function to `finish`, so the test decides when the
  // handler ends. The button's state is read right after the click, as submitting by click() is
  // synchronous. The handler is deleted afterwards, because the action table outlives this script.
  const auto states = page(
      "let finish; probe.actions.forms.probe = () => new Promise((_, reject) => (finish = reject));"
      "probe.view(() => probe.html.html`<form data-form=probe><button id=go>go</button></form>`);"
      "const button = document.getElementById('go'); button.click();"
      "const during = button.disabled; finish({ code: 'busy' }); await probe.settled(); await "
      "probe.settled();"
      "delete probe.actions.forms.probe;"
      "return { during, after: button.disabled, toasts: probe.toasts().length };");
  // The button comes back although the handler failed, and the failure is reported in one toast.
  EXPECT_EQ(states, json::parse(R"({"during":true,"after":false,"toasts":1})"));
  // No handler is registered as "nobody", so the browser's own handling of method=dialog has to
  // run: it closes the dialog and sets returnValue to the button's value. If the page prevented
  // the submit anyway, the dialog would stay open.
  EXPECT_EQ(page("const d = document.getElementById('dialog');"
                 "d.innerHTML = '<form method=dialog data-form=nobody><button id=ok "
                 "value=accept>ok</button></form>';"
                 "d.showModal(); document.getElementById('ok').click(); await probe.settled();"
                 "return { open: d.open, value: d.returnValue }"),
            json::parse(R"({"open":false,"value":"accept"})"));
}

TEST_F(ShellTest, ARenameIsSavedByFocusingElsewhereAndAbandonedByEscape) {
  // Shared opening of both scripts: a rename in progress with a new name typed and the field
  // focused. The view depends on `naming`, so clearing it makes the next redraw drop the form.
  const std::string draw =
      "probe.state.state.naming = 'hostile';"
      "probe.view(() => probe.state.state.naming ? probe.html.html`<form data-form=rename data-id=hostile>"
      "<input class=name-input name=name value=old></form><button id=elsewhere>x</button>`"
      " : probe.html.html`<button id=elsewhere>x</button>`);"
      "probe.stub({ editInstance: { answer: null }, instances: { answer: probe.state.state.instances },"
      " albums: { answer: [] } });"
      "const field = document.querySelector('.name-input'); field.focus(); field.value = 'New name';";
  // Moving the focus is the only trigger here; nothing is submitted. The one call holds the
  // instance's id, the new name and null.
  EXPECT_EQ(page(draw +
                 "document.getElementById('elsewhere').focus(); await probe.settled(); await probe.settled();"
                 "return { edits: probe.called('editInstance'), naming: probe.state.state.naming };"),
            json::parse(R"({"edits":[["hostile","New name",null]],"naming":null})"));
  // The reset clears the call recorded above, so an edit seen here could only come from Escape.
  // The changed text must be dropped even though its field leaves the page while focused.
  EXPECT_EQ(page("probe.reset();" + draw +
                 "field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));"
                 "await probe.settled(); await probe.settled();"
                 "return { edits: probe.called('editInstance'), naming: probe.state.state.naming,"
                 "         field: document.querySelectorAll('.name-input').length };"),
            json::parse(R"({"edits":[],"naming":null,"field":0})"));
}

namespace {

// A settings file the backend cannot read: bootstrap fails.
class FailedStartUpTest : public ::testing::Test {
 protected:
  // The damaged file has to be in place before the program starts. start_page returns a session
  // only once the page has taken its "shown" mark, so the assertion already requires that a failed
  // bootstrap does not keep the window from appearing.
  void SetUp() override {
    write_text(home_ / "data/settings.json", "{ damaged");
    session_ = start_page(home_.path(), home_ / "data");
    ASSERT_TRUE(session_) << read_text(home_ / "webdriver.log");
  }
  // Declared before the session, so it is destroyed after it: the program's session ends while its
  // home folder is still held.
  TempDir home_;
  std::unique_ptr<WebDriverSession> session_;
};

}  // namespace

TEST_F(FailedStartUpTest, TheWindowStillShowsWithOneErrorToastAndItsButtons) {
  // Asks the session directly, as this fixture is not a ProbeSuite and has no page() helper.
  const auto seen = session_->execute(
      "return { toasts: [...document.querySelectorAll('#toasts .toast.error')].map(t => "
      "t.querySelector('p').textContent),"
      " buttons: [...document.querySelectorAll('#window-buttons button')].map(b => b.dataset.action),"
      " side: document.getElementById('side').childElementCount, view: "
      "document.getElementById('view').childElementCount,"
      " visible: document.visibilityState, rendered: "
      "performance.getEntriesByName('vantorel:rendered').length };");
  EXPECT_EQ(seen["toasts"].size(), 1u) << seen.dump();
  EXPECT_EQ(seen["buttons"], json::parse(R"(["window-minimize","window-maximize","window-close"])"));
  // The navigation and the view are empty and, as checked below, the "rendered" mark was not
  // taken: the first render did not happen. The window buttons are there regardless, so the window
  // can still be closed.
  EXPECT_EQ(seen["side"], 0);
  EXPECT_EQ(seen["view"], 0);
  EXPECT_EQ(seen["visible"], "visible");
  EXPECT_EQ(seen["rendered"], 0);
  save_screenshot(*session_, "shell-failed-start-up");
}

TEST_F(ShellTest, TheLogosAreWhiteOnATransparentGround) {
  // Waits for every picture to decode, since drawing one that is not ready would leave the canvas
  // blank. Each is scaled to 120 by 120, which gives 14400 pixels of four bytes. Fully transparent
  // ones are skipped; the rest must be pure white, half-transparent edges included. More than 500
  // drawn pixels are required, because an empty picture would otherwise pass with no coloured
  // pixel.
  const auto seen = page(
      "probe.view(() => probe.html.html`<div style='padding:24px;display:flex;gap:24px;align-items:center'>"
      "<img src=logo.svg width=150 height=150><img src=logo-small.svg width=20 height=20>"
      "<img src=logo-small.svg width=96 height=96>${probe.parts.studio(80)}</div>`);"
      "const pictures = [...document.querySelectorAll('#view img')];"
      "await Promise.all(pictures.map(p => p.decode()));"
      "return pictures.map((picture) => {"
      " const canvas = document.createElement('canvas'); canvas.width = 120; canvas.height = 120;"
      " const context = canvas.getContext('2d'); context.drawImage(picture, 0, 0, 120, 120);"
      " const pixels = context.getImageData(0, 0, 120, 120).data; let drawn = 0, coloured = 0;"
      " for (let i = 0; i < pixels.length; i += 4) {"
      "  if (pixels[i + 3] === 0) continue; drawn += 1;"
      "  if (pixels[i] !== 255 || pixels[i + 1] !== 255 || pixels[i + 2] !== 255) coloured += 1; }"
      " return { file: picture.getAttribute('src'), drawn: drawn > 500, coloured }; });");
  // The small logo is listed twice because it is shown at two sizes; the fourth picture comes from
  // parts.studio.
  EXPECT_EQ(seen, json::parse(R"([{"file":"logo.svg","drawn":true,"coloured":0},
                                  {"file":"logo-small.svg","drawn":true,"coloured":0},
                                  {"file":"logo-small.svg","drawn":true,"coloured":0},
                                  {"file":"mirobel-projects.svg","drawn":true,"coloured":0}])"));
  save_screenshot(*session_, "shell-logos");
}

TEST(TestServicesTest, AutomationModeTakesTheServicesOfTheFile) {
  TempDir home;
  write_text(home / "services.json",
             R"({"config": {"microsoftClientId": "00000000-0000-4000-8000-000000000000", "cloudUrl": ""}})");
  // start_page appends these two arguments after --automation and --data. Both expected answers
  // are the reverse of the built-in configuration's, so neither can come out right unless the file
  // was used.
  const auto session =
      start_page(home.path(), home / "data", {"--test-services", (home / "services.json").string()});
  ASSERT_TRUE(session) << read_text(home / "webdriver.log");
  // The built-in configuration has no client id and a cloud address.
  EXPECT_EQ(session->execute("const { state } = await import('/js/state.js');"
                             "return [state.loginConfigured, state.cloudConfigured]"),
            json::parse("[true,false]"));
}
