// Dialogs, the screenshot viewer and toasts in the real window: native modal
// dialogs under the page's content-security policy, answers by button,
// Escape and backdrop, dialogs that fill in late, and the toast stack.
#include <gtest/gtest.h>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// The tests drive the page by handing script text to page() and comparing the JSON it returns,
// with session_ used directly for a real click and for screenshots. Local constants of one script
// are gone by the next page() call, so a promise that must outlive a call is parked on `window`.
// The page is started once for the suite, so a test that replaces a timer function, a style or the
// language puts it back before it ends.
class DialogsTest : public ProbeSuite {
 protected:
  // The tests lean on this one instance: some copy state.instances[0], and the expected id "alpha"
  // and the album id "alpha" refer to it.
  static void SetUpTestSuite() { start_creator_with("alpha", "Alpha"); }
};

// Presses that end a confirmation, and what it answers.
struct Answer {
  // Shown by SCOPED_TRACE when a case fails.
  std::string name;
  // Script source pasted between the opening of the confirmation and the final `return`. It can
  // use the local `dialog`, and it must end with a semicolon because `return` follows directly.
  std::string press;
  // False for every way of dismissing the question, otherwise an object that carries the state of
  // the option box.
  json answer;
};

}  // namespace

// Each case awaits the confirmation's promise after the press, so a press that left the promise
// unsettled would stall the script instead of giving a wrong answer. This matters most for the
// replaced dialog, where nobody ever answers the first question.
TEST_F(DialogsTest, ConfirmAnswersByButtonEscapeAndBackdrop) {
  // A key event dispatched by script does not trigger the browser's own closing of a modal dialog,
  // so the Escape case calls close() after it. The backdrop case dispatches the press on the
  // dialog element itself, which is how a press outside the content is told from one on a child
  // such as the paragraph tested further down.
  const std::vector<Answer> answers = {
      {"accept", "dialog.querySelector('button[value=accept]').click();", json{{"option", false}}},
      {"accept with the box ticked",
       "dialog.querySelector('[name=option]').checked = true; "
       "dialog.querySelector('button[value=accept]').click();",
       json{{"option", true}}},
      {"cancel button", "dialog.querySelector('button[value=cancel]').click();", false},
      {"Escape",
       "dialog.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); "
       "dialog.close();",
       false},
      {"backdrop", "dialog.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));", false},
      {"replaced by another dialog", "probe.dialogs.openJoin();", false},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    // `open` and `modal` are read before the press is run, since the press is what closes the
    // dialog. The close() at the start clears whatever an earlier script left open.
    const auto seen = page(
        "const dialog = document.getElementById('dialog'); dialog.close();"
        "const answer = probe.dialogs.confirm({ title: 't', text: 'x', action: 'Go', option: 'Also' });"
        "const open = dialog.open; const modal = dialog.matches(':modal');" +
        a.press + "return { answer: await answer, open, modal };");
    EXPECT_EQ(seen["answer"], a.answer);
    EXPECT_EQ(seen["open"], true);
    EXPECT_EQ(seen["modal"], true);
  }
  // A press inside the content is not one on the backdrop.
  EXPECT_EQ(page("const dialog = document.getElementById('dialog'); dialog.close();"
                 "probe.dialogs.confirm({ title: 't', text: 'x', action: 'Go' });"
                 "dialog.querySelector('p').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));"
                 "return dialog.open"),
            true);
}

TEST_F(DialogsTest, ADialogFormClosesUnderThePagesPolicyAndAToastStaysAboveTheModal) {
  // A real click on the button, in the page's own document with its policy (form-action 'none').
  EXPECT_EQ(page("return document.querySelector('meta[http-equiv]') === null"), true);
  // The promise is parked on `window` and the script returns null at once. Awaiting it here would
  // never finish, because the click that answers it only comes after page() has returned.
  page(
      "window.confirmed = probe.dialogs.confirm({ title: 'Delete?', text: 'x', action: 'Delete' });"
      "probe.dialogs.toast('Above the dialog'); return null;");
  // A toast is on screen during this click, so the button must also stay reachable with the toast
  // stack showing.
  ASSERT_TRUE(session_->click("#dialog button[value=accept]"));
  // This confirmation was given no option, yet accepting it still answers an object with `option`
  // false. A caller must therefore tell acceptance from dismissal by the answer itself, not by the
  // value of `option`.
  EXPECT_EQ(page("return { answer: await window.confirmed, open: document.getElementById('dialog').open }"),
            json::parse(R"({"answer":{"option":false},"open":false})"));
  // A toast shown while a modal is open is drawn above it: with the dialog
  // filling the window in one colour and the toast in another, the toast's
  // middle shows the toast's colour. (Hit testing cannot tell: the modal makes
  // the rest of the page, toasts included, inert.)
  const auto box = page(
      "probe.dialogs.confirm({ title: 'Stay', text: 'x', action: 'Go' });"
      "const dialog = document.getElementById('dialog');"
      "dialog.style.cssText = 'width: 100vw; height: 100vh; max-width: none; max-height: none; background: "
      "rgb(0 255 0)';"
      "probe.dialogs.toast('Over the modal');"
      "const toast = [...document.querySelectorAll('#toasts .toast')].at(-1); toast.style.background = "
      "'rgb(255 0 255)';"
      "await probe.frames(); const r = toast.getBoundingClientRect();"
      "return { x: Math.round(r.left + r.width / 2), y: Math.round(r.bottom - 4), modal: "
      "dialog.matches(':modal') }");
  // A precondition of the colour check: only a modal dialog sits in the browser's top layer, so
  // over a plain dialog a visible toast would prove nothing.
  EXPECT_EQ(box["modal"], true);
  const auto png = save_screenshot(*session_, "dialog-toast-above-modal");
  // The point lies at the toast's horizontal centre, 4 pixels above its lower edge. It is measured
  // in CSS pixels and passed on unscaled, so the check relies on the screenshot having one image
  // pixel for each of them.
  const auto rgb = pixel_at(png, box["x"].get<int>(), box["y"].get<int>());
  EXPECT_EQ(rgb, (std::array<int, 3>{255, 0, 255})) << "the dialog covers the toast";
  // The dialog element is shared by the later tests, so the inline size and colour are removed and
  // the stylesheet applies again.
  page(
      "const dialog = document.getElementById('dialog'); dialog.style.cssText = ''; dialog.close(); return "
      "null;");
}

// The replacement setTimeout only records the work and its delay, and `timers.splice(0)` both runs
// and empties the record. The real function is restored in `finally`, because a throw would
// otherwise leave the shared page without working timers for the tests that follow.
TEST_F(DialogsTest, ToastsKeepThreeAndAnErrorOutlivesOrdinaryOnes) {
  // A fake clock: the toasts' timers run only when the test says so.
  const auto seen = page(
      "const timers = []; const real = window.setTimeout;"
      "window.setTimeout = (work, ms) => { timers.push({ work, ms }); return timers.length; };"
      "try {"
      " probe.dialogs.showError({ code: 'network', detail: 'refused' });"
      " for (const text of ['one', 'two']) probe.dialogs.toast(text);"
      " const three = probe.toasts().map(t => t.text);"
      " for (const timer of timers.splice(0)) timer.work();"
      " const afterTimers = probe.toasts().map(t => t.text);"
      " for (const text of ['a', 'b', 'c']) probe.dialogs.toast(text);"
      " const fourth = probe.toasts().map(t => t.text);"
      " return { three, afterTimers, fourth, delays: timers.map(t => t.ms) };"
      "} finally { window.setTimeout = real; }");
  // The error and the two ordinary toasts together just reach the limit of three, so nothing has
  // been pushed out yet. The order is oldest first.
  EXPECT_EQ(seen["three"],
            json::parse(R"(["Could not connect. Check your internet and try again.","one","two"])"));
  // Running all recorded timers removes "one" and "two" but not the error, which therefore does
  // not leave by a timer.
  EXPECT_EQ(seen["afterTimers"], json::parse(R"(["Could not connect. Check your internet and try again."])"));
  // The oldest goes when a fourth arrives, error or not.
  EXPECT_EQ(seen["fourth"], json::parse(R"(["a","b","c"])"));
  // The timers of "one" and "two" were already taken out of the record, so these three delays
  // belong to "a", "b" and "c".
  EXPECT_EQ(seen["delays"], json::parse("[4500,4500,4500]"));
  // The dismiss button removes its own toast only.
  EXPECT_EQ(page("document.querySelectorAll('#toasts .toast button')[1].click(); return probe.toasts().map(t "
                 "=> t.text)"),
            json::parse(R"(["a","c"])"));
}

// Repeats are judged by text and detail together: the same pair again adds no toast, while a new
// detail under the same text does. Repeating an ordinary toast also restarts its time on screen.
TEST_F(DialogsTest, AToastAlreadyOnScreenIsNotShownAgain) {
  // The fake setTimeout returns the length after the push, so ids start at 1 and the fake
  // clearTimeout looks up `id - 1`. A cleared timer is only marked, not removed, which keeps
  // positions stable for `run(from, to)` and lets `delays` still list it.
  const auto seen = page(
      "const timers = []; const real = [window.setTimeout, window.clearTimeout];"
      "window.setTimeout = (work, ms) => { timers.push({ work, ms }); return timers.length; };"
      "window.clearTimeout = (id) => { if (timers[id - 1]) timers[id - 1].cleared = true; };"
      "const run = (from, to) => { for (const timer of timers.slice(from, to)) if (!timer.cleared) "
      "timer.work(); };"
      "try {"
      " for (let i = 0; i < 3; i++) probe.dialogs.showError({ code: 'sessionExpired' });"
      " const errors = probe.toasts();"
      // The same text with another detail tells something new.
      " probe.dialogs.showError({ code: 'data', detail: 'one' }); probe.dialogs.showError({ code: 'data', "
      "detail: 'two' });"
      " probe.dialogs.showError({ code: 'data', detail: 'two' });"
      " const details = [...document.querySelectorAll('#toasts pre')].map((p) => p.textContent);"
      " document.getElementById('toasts').replaceChildren();"
      // An ordinary toast shown again stays its full time from then on.
      " const start = timers.length; probe.dialogs.toast('Saved.'); const first = timers.length;"
      " probe.dialogs.toast('Saved.'); run(start, first);"
      " const kept = probe.toasts().map((t) => t.text);"
      " run(first); return { errors, details, kept, gone: probe.toasts().length, delays: timers.map((t) => "
      "t.ms) };"
      "} finally { [window.setTimeout, window.clearTimeout] = real; }");
  // Three identical errors leave a single toast.
  EXPECT_EQ(seen["errors"],
            json::parse(R"([{"text":"The session expired. Sign in again with this account.","error":true}])"))
      << seen.dump();
  // Three errors with the same text were shown with the details "one", "two" and "two". The second
  // differs from the first and is added, the third repeats the second and is not.
  EXPECT_EQ(seen["details"], json::parse(R"(["one","two"])")) << seen.dump();
  // The errors recorded no timer, so `start` is 0 and `first` is 1. Running the range from 0 to 1
  // fires only the timer of the first "Saved.", which the repeat must have cleared; if it had not,
  // the toast would be gone here.
  EXPECT_EQ(seen["kept"], json::parse(R"(["Saved."])")) << seen.dump();
  // The timer started by the repeat, at position 1, is the one that finally removes the toast.
  EXPECT_EQ(seen["gone"], 0) << seen.dump();
  // Two entries for the two "Saved." calls and none for the six showError calls, which confirms
  // that errors set no timer.
  EXPECT_EQ(seen["delays"], json::parse("[4500,4500]")) << seen.dump();
}

// showError takes whatever was thrown: an object with a code, a bare string or an Error. The table
// fixes the text for each and whether the detail is shown with it.
TEST_F(DialogsTest, ErrorsShowTheirTextByCodeWithDetailOnlyWhereItHelps) {
  struct Case {
    // A JavaScript expression, pasted as source between the brackets of showError().
    std::string thrown;
    // Empty means that no toast may appear at all.
    std::string text;
    std::string detail;  // empty: no details section
  };
  // Whether a detail is shown depends on the code, not only on its presence: "busy" and the two
  // "cloud." codes drop theirs, while "data" and the unknown "nonsense" keep it. A code starting
  // with "cloud." that has no text of its own falls back to the general text, still without the
  // detail. For a bare string or an Error, the string or the message becomes the detail.
  const std::vector<Case> cases = {
      {"{ code: 'cancelled' }", "", ""},
      {"{ code: 'data', detail: 'bad json at 3' }", "A file arrived in an unexpected format.",
       "bad json at 3"},
      {"{ code: 'busy', detail: 'job x' }", "Something is already running. Wait for it to finish.", ""},
      {"{ code: 'cloud.badCode', detail: 'x' }", "That code does not exist or no longer works.", ""},
      {"{ code: 'cloud.noSuchCode', detail: 'x' }", "Something went wrong.", ""},
      {"{ code: 'nonsense', detail: 'why' }", "Something went wrong.", "why"},
      {"'plain text'", "Something went wrong.", "plain text"},
      {"new Error('page failure')", "Something went wrong.", "page failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thrown);
    // The stack is emptied first because querySelector takes the first toast it finds, which would
    // otherwise be one from an earlier case.
    const auto seen =
        page("document.getElementById('toasts').replaceChildren(); probe.dialogs.showError(" + c.thrown +
             "); const toast = document.querySelector('#toasts .toast');"
             "return toast ? { text: toast.querySelector('p').textContent, error: "
             "toast.classList.contains('error'),"
             " detail: toast.querySelector('details pre')?.textContent ?? '' } : null;");
    // A cancelled action is not reported as an error, so the script finds no toast and returns
    // null, and there is nothing further to compare.
    if (c.text.empty()) {
      EXPECT_TRUE(seen.is_null());
      continue;
    }
    EXPECT_EQ(seen, (json{{"text", c.text}, {"error", true}, {"detail", c.detail}}));
  }
}

// The list is handed over as a promise and the chooser is filled when it resolves, so the scripts
// wait before they read the form. The promise that chooseRelease returns gives the chosen release,
// null when the dialog was closed, or the failure of the list.
TEST_F(DialogsTest, TheReleaseChooserFiltersByChannelAndDropsALateList) {
  // The markup in the title must come out as literal text in the heading.
  const std::string item = "{ title: '<b>Sodium</b>', file: 's.jar' }";
  // The set covers one beta and two stable releases, newest first. "r2" is the installed one and
  // has a changelog of blanks only; the changelog of "r3" mixes a heading with a script tag.
  const std::string releases = R"([
      {"id":"r3","number":"3.0-beta","channel":"beta","date":"2024-05-01T00:00:00Z","changelog":"# New\n- <script>x</script>faster","current":false,"recommended":false},
      {"id":"r2","number":"2.0","channel":"release","date":"2024-04-01T00:00:00Z","changelog":"  ","current":true,"recommended":true},
      {"id":"r1","number":"1.0","channel":"release","date":"2024-03-01T00:00:00Z","changelog":"old","current":false,"recommended":false}])";
  const auto start =
      page("window.chosen = probe.dialogs.chooseRelease(" + item + ", Promise.resolve(" + releases +
           ")); await probe.settled(); await probe.settled();"
           "const form = document.querySelector('#dialog form');"
           "return { title: form.querySelector('h2').textContent, filters: "
           "[...form.querySelectorAll('[data-filter]')].map(b => b.dataset.filter),"
           " selected: form.querySelector('input[name=release]:checked').value, install: "
           "form.elements.install.disabled,"
           " article: form.querySelector('article').textContent.trim(),"
           " tags: [...form.querySelectorAll('.entry .tag')].map(t => t.textContent) }");
  EXPECT_EQ(start["title"], "<b>Sodium</b>");
  // One filter for each channel found in the list, after "all".
  EXPECT_EQ(start["filters"], json::parse(R"(["all","release","beta"])"));
  // The radio values are positions in the list, not release ids: 1 is "r2".
  EXPECT_EQ(start["selected"], "1") << "the installed release is chosen first";
  // Installing is disabled while the installed release is the selected one.
  EXPECT_EQ(start["install"], true);
  // A changelog of nothing but blanks counts as empty and gets the fallback sentence. The words
  // run together because textContent joins neighbouring elements without a separator.
  EXPECT_EQ(start["article"], "StableFinished and ready to play.\n      This version lists no changes.");
  EXPECT_EQ(start["tags"], json::parse(R"(["Installed"])"));
  save_screenshot(*session_, "dialog-releases");
  // Filtering to beta while a stable one is selected selects the first beta.
  const auto beta = page(
      "const form = document.querySelector('#dialog form'); form.querySelector('[data-filter=beta]').click();"
      "return { selected: form.querySelector('input[name=release]:checked').value, install: "
      "form.elements.install.disabled,"
      " shown: [...form.querySelectorAll('.entry:not([hidden]) strong')].map(s => s.textContent),"
      " heading: form.querySelector('article h1, article h2, article h3')?.textContent ?? null,"
      " scripts: form.querySelectorAll('article script').length }");
  // Position 0 is "r3". It is not installed, so the button is enabled again, and its changelog is
  // drawn with a real heading while the script tag creates no script element.
  EXPECT_EQ(
      beta,
      json::parse(R"({"selected":"0","install":false,"shown":["3.0-beta"],"heading":"New","scripts":0})"));
  // The promise was parked on `window` by the first script. It answers with the release object
  // itself, so position 0 has been turned back into "r3".
  EXPECT_EQ(
      page("document.querySelector('#dialog button[name=install]').click(); return (await window.chosen).id"),
      "r3");
  // A list that arrives after the chooser was closed answers nothing and opens nothing.
  EXPECT_EQ(page("let deliver; const loading = new Promise(r => (deliver = r));"
                 "const chosen = probe.dialogs.chooseRelease(" +
                 item +
                 ", loading);"
                 "document.getElementById('dialog').close(); deliver(" +
                 releases +
                 ");"
                 "return { chosen: await chosen, open: document.getElementById('dialog').open }"),
            json::parse(R"({"chosen":null,"open":false})"));
  // A failed list closes the chooser and passes the failure on.
  EXPECT_EQ(page("const chosen = probe.dialogs.chooseRelease(" + item +
                 ", Promise.reject({ code: 'network' }));"
                 "const code = await chosen.then(() => null, e => e.code);"
                 "return { code, open: document.getElementById('dialog').open }"),
            json::parse(R"({"code":"network","open":false})"));
  // Only stable releases: no filter group.
  EXPECT_EQ(page("probe.dialogs.chooseRelease(" + item +
                 ", Promise.resolve([{ id: 'a', number: '1', channel: 'release', date: '2024-01-01', "
                 "changelog: '', current: false, recommended: true }]));"
                 "await probe.settled(); await probe.settled();"
                 "return document.querySelectorAll('#dialog [data-filter]').length"),
            0);
}

// Loader versions are asked for by pair of loader and game version, and an answer may arrive after
// the user has moved on to another pair. The test holds these answers back and delivers them in an
// awkward order.
TEST_F(DialogsTest, TheVersionDialogFollowsTheLoaderAndDropsLateAnswers) {
  // The snapshot "24w10a" supports fabric only, so switching to forge must take it out of the list
  // and change the selected game version too.
  const std::string versions = R"([
      {"id":"24w10a","release":false,"loaders":["fabric"]},
      {"id":"1.21.1","release":true,"loaders":["fabric","forge","quilt"]},
      {"id":"1.20.1","release":true,"loaders":["fabric","forge"]}])";
  // Each request's resolver is kept in `waiting` under a key such as "forge 1.21.1", so the script
  // decides when each answer arrives. Setting `checked` from script fires no event, which is why
  // the change events are dispatched by hand. `shown` is awaited only after the forge answer has
  // been handed in, since the script itself has to supply that answer.
  const auto seen = page(
      "const waiting = {}; probe.api.api.loaderVersions = (loader, minecraft) => {"
      " probe.calls.push(['loaderVersions', loader, minecraft]);"
      " return new Promise((resolve) => (waiting[`${loader} ${minecraft}`] = resolve)); };"
      "const instance = { ...probe.state.state.instances[0], minecraft: '24w10a', loader: { kind: 'fabric', "
      "version: '0.15.0' } };"
      "const shown = probe.dialogs.openVersions(async () => " +
      versions +
      ", instance);"
      "await probe.settled(); await probe.settled();"
      "const form = document.querySelector('#dialog form');"
      "const options = () => [...form.elements.version.options].map(o => o.textContent);"
      "const snapshotKept = options();"
      "form.querySelector('input[value=forge]').checked = true;"
      "form.dispatchEvent(new Event('change')); form.querySelector('input[value=forge]').dispatchEvent(new "
      "Event('change', { bubbles: true }));"
      "const forge = options();"
      "waiting['fabric 24w10a'](['0.16.0', '0.15.0', '0.14.0']); await probe.settled();"
      "const lateDropped = form.elements.loaderVersion.options.length;"
      "waiting['forge 1.21.1'](['52.0.1', '51.0.0']); await probe.settled(); await shown;"
      "return { form: form.dataset.form, id: form.dataset.id, snapshotKept, forge, lateDropped,"
      " loaderValues: [...form.elements.loaderVersion.options].map(o => o.value), create: "
      "form.elements.create.disabled }");
  // Passing an instance turns the dialog into one that changes this instance, with its id on the
  // form for the submit to use.
  EXPECT_EQ(seen["form"], "change-version");
  EXPECT_EQ(seen["id"], "alpha");
  // The instance is on the snapshot, so it is offered beside the releases. "(latest)" marks the
  // newest release, not the first entry of the list.
  EXPECT_EQ(seen["snapshotKept"], json::parse(R"j(["24w10a","1.21.1 (latest)","1.20.1"])j"));
  // Only the two versions whose `loaders` include forge remain.
  EXPECT_EQ(seen["forge"], json::parse(R"j(["1.21.1 (latest)","1.20.1"])j"));
  // The answer for "fabric 24w10a" came while "forge 1.21.1" was selected. It must not fill the
  // list, or fabric versions would be offered for a forge instance.
  EXPECT_EQ(seen["lateDropped"], 0);
  // The first loader version is sent as null (empty value), the others by name.
  EXPECT_EQ(seen["loaderValues"], json::parse(R"(["","51.0.0"])"));
  // The form can be submitted once the loader versions of the current pair have arrived.
  EXPECT_EQ(seen["create"], false);
  save_screenshot(*session_, "dialog-versions");
  // A failed game-version list closes the dialog and passes the failure on.
  EXPECT_EQ(
      page("const code = await probe.dialogs.openVersions(async () => { throw { code: 'network' }; })"
           ".then(() => null, e => e.code); return { code, open: document.getElementById('dialog').open }"),
      json::parse(R"({"code":"network","open":false})"));
}

TEST_F(DialogsTest, TheImportDialogCountsTicksAcrossLaunchers) {
  // One box is ticked in the first launcher's list, then the view changes to the second launcher
  // and two more are ticked there. The change events must bubble, because the ticks are made from
  // script and the count is kept outside the boxes themselves.
  const auto seen = page(
      "probe.dialogs.openFound([{ name: 'Prism', instances: [{ name: 'A', minecraft: '1.20.1', loader: "
      "'fabric', path: '/a' }] },"
      " { name: 'MultiMC', instances: [{ name: 'B', minecraft: '1.21', loader: 'quilt', path: '/b' },"
      "   { name: 'C', minecraft: '1.21', loader: 'vanilla', path: '/c' }] }]);"
      "const form = document.querySelector('#dialog form'); const tick = (path) => {"
      " const box = form.querySelector(`input[value=\"${path}\"]`); box.checked = true; "
      "box.dispatchEvent(new Event('change', { bubbles: true })); };"
      "const start = () => ({ disabled: form.elements.start.disabled, text: form.elements.start.textContent "
      "});"
      "const before = start(); tick('/a'); const one = start();"
      "form.querySelectorAll('[data-launcher]')[1].click(); tick('/b'); tick('/c');"
      "return { before, one, three: start(), visible: [...form.querySelectorAll('[data-list]')].map(l => "
      "!l.hidden),"
      " firstKept: form.querySelector('input[value=\"/a\"]').checked,"
      " buttons: [...form.querySelectorAll('footer button')].map(b => b.dataset.kind ?? b.name) }");
  // The count covers hidden lists as well: "/a" stays ticked while its list is hidden, so 1 + 2
  // gives "Import 3". A number is shown only above one, and with no tick the button is disabled.
  // Pick buttons are listed by their `kind`, the start button by its name.
  EXPECT_EQ(seen, json::parse(
                      R"({"before":{"disabled":true,"text":"Import"},"one":{"disabled":false,"text":"Import"},
      "three":{"disabled":false,"text":"Import 3"},"visible":[false,true],"firstKept":true,"buttons":["file","folder","start"]})"));
  save_screenshot(*session_, "dialog-import");
  // A failed search of other launchers shows the dialog with nothing found and both pick buttons.
  EXPECT_EQ(
      page("probe.stub({ findLaunchers: { reject: { code: 'io' } } });"
           "const failed = await probe.dialogs.openImport().then(() => null, e => e.code);"
           "const form = document.querySelector('#dialog form');"
           "return { failed, text: form.querySelector('p').textContent,"
           " buttons: [...form.querySelectorAll('footer button')].map(b => b.dataset.kind ?? b.name) }"),
      json::parse(
          R"({"failed":"io","text":"No other launchers were found. Choose an .mrpack or .zip file, or the folder of an instance.",
                            "buttons":["file","folder"]})"));
}

// The captures of an album run from newest to oldest, and the two neighbour buttons follow that
// order: the newer capture first, the older one second.
TEST_F(DialogsTest, TheViewerStepsThroughAnAlbumAndDeletingTheLastClosesIt) {
  const auto seen = page(
      "const { state } = probe.state;"
      "state.albums = [{ id: 'alpha', name: 'Alpha', deleted: false, captures: [{ file: 'c.png', taken: 3 }, "
      "{ file: 'b.png', taken: 2 },"
      " { file: 'a.png', taken: 1 }] }];"
      "probe.dialogs.openViewer('alpha', 'b.png'); const viewer = document.getElementById('viewer');"
      "const neighbours = () => [...viewer.querySelectorAll('[data-action=view-capture]')].map(b => "
      "b.disabled ? null : b.dataset.file);"
      "const middle = neighbours();"
      "viewer.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })); await "
      "probe.settled();"
      "const last = { shown: viewer.querySelector('img').getAttribute('src'), neighbours: neighbours() };"
      "probe.dialogs.openViewer('alpha', 'gone.png');"
      "return { middle, last, closedForAMissingFile: !viewer.open }");
  // From "b.png" the newer neighbour is "c.png" and the older one "a.png".
  EXPECT_EQ(seen["middle"], json::parse(R"(["c.png","a.png"])"));
  // ArrowRight moved to the older "a.png". Nothing is older than that, so its second button is
  // disabled, which `neighbours` reports as null.
  EXPECT_EQ(seen["last"]["neighbours"], json::parse(R"(["b.png",null])"));
  EXPECT_NE(seen["last"]["shown"].get<std::string>().find("full/alpha/a.png"), std::string::npos);
  // The viewer was still open on "a.png" when a file outside the album was asked for; it closes
  // rather than keep showing the old picture.
  EXPECT_EQ(seen["closedForAMissingFile"], true);
  // Deleting the middle one opens the next (older); deleting the only one closes the viewer.
  struct Case {
    // The album before the deletion, newest first.
    json captures;
    std::string file;
    json after;  // the file shown after, or null when closed
  };
  // The second case deletes the oldest capture. No older one is left to move to, so the viewer
  // falls back to the newer "c.png".
  const std::vector<Case> cases = {
      {json::parse(R"([{"file":"c.png","taken":3},{"file":"b.png","taken":2},{"file":"a.png","taken":1}])"),
       "b.png", "a.png"},
      {json::parse(R"([{"file":"c.png","taken":3},{"file":"b.png","taken":2}])"), "b.png", "c.png"},
      {json::parse(R"([{"file":"c.png","taken":3}])"), "c.png", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The stubbed deletion changes nothing, so the albums as they stand afterwards are worked out
    // beforehand in `left` and given as the next answer, with no album at all once the last
    // capture is gone. The action waits for a confirmation, so it is started without `await`,
    // accepted in the dialog, and only then awaited.
    const auto after = page(
        "const { state } = probe.state; const captures = " + c.captures.dump() +
        "; state.albums = [{ id: 'alpha', name: 'Alpha', deleted: false, captures }];"
        "const left = captures.filter(x => x.file !== " +
        json(c.file).dump() +
        ");"
        "probe.stub({ deleteCapture: {}, instances: { answer: state.instances },"
        " albums: { answer: left.length ? [{ id: 'alpha', name: 'Alpha', deleted: false, captures: left }] : "
        "[] } });"
        "probe.dialogs.openViewer('alpha', " +
        json(c.file).dump() +
        ");"
        "const done = probe.actions.actions['delete-capture']({ id: 'alpha', file: " +
        json(c.file).dump() +
        " });"
        "await probe.settled(); document.querySelector('#dialog button[value=accept]').click(); await done;"
        "const viewer = document.getElementById('viewer');"
        "return viewer.open ? viewer.querySelector('[data-action=delete-capture]').dataset.file : null");
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(DialogsTest, TheReportHeadingQuotesTheNameInEachLanguage) {
  // The language belongs to the shared page, so it is set back to English for the tests that
  // follow. Reasons and id are read from the dialog opened in Spanish, which shows that the
  // submitted reason values are not translated.
  const auto seen = page(
      "const heading = () => document.querySelector('#dialog h2').textContent;"
      "probe.dialogs.openReport({ id: 'x', name: '<i>World</i>' }); const en = heading();"
      "probe.i18n.setLanguage('es'); probe.dialogs.openReport({ id: 'x', name: '<i>World</i>' }); const es = "
      "heading();"
      "probe.i18n.setLanguage('en');"
      "const reasons = [...document.querySelectorAll('#dialog select[name=reason] option')].map(o => "
      "o.value);"
      "return { en, es, reasons, id: document.querySelector('#dialog form').dataset.id }");
  EXPECT_EQ(seen, json::parse(R"({"en":"Report “<i>World</i>”","es":"Reportar «<i>World</i>»",
      "reasons":["malware","stolen","offensive","broken","other"],"id":"x"})"));
}

TEST_F(DialogsTest, OutsideTextInDialogsShowsAsText) {
  // Inserted as markup, this text would end a quoted attribute and add an image whose source is
  // "x", which the last check counts. It goes into the script through json().dump(), so its quote
  // is escaped and it arrives in the page as a plain string.
  const std::string hostile = R"("><img src=x onerror=alert(1)>)";
  const auto seen =
      page("const evil = " + json(hostile).dump() +
           "; const dialog = document.getElementById('dialog'); const shown = {};"
           "const instance = { ...probe.state.state.instances[0], name: evil, remote: { creator: evil } };"
           "const previewed = probe.dialogs.openPreview(instance, { size: 2000000, mods: [{ title: evil, "
           "version: evil,"
           " icon: null, own: true }] });"
           "shown.preview = [...dialog.querySelectorAll('h2, p, strong, small')].map(e => e.textContent);"
           "dialog.querySelector('button[value=accept]').click(); shown.accepted = await previewed;"
           "probe.dialogs.openFound([{ name: evil, instances: [{ name: evil, minecraft: evil, loader: "
           "'fabric', path: evil }] }]);"
           "shown.found = [...dialog.querySelectorAll('[data-launcher], strong')].map(e => e.textContent);"
           "shown.path = dialog.querySelector('input[name=path]').value;"
           "probe.dialogs.openMissing([{ name: evil, page: evil }]);"
           "shown.missing = [dialog.querySelector('strong').textContent, "
           "dialog.querySelector('[data-action=open-page]').dataset.address];"
           "shown.injected = document.querySelectorAll('img[src=x]').length; dialog.close(); return shown;");
  // The last two entries are the title and the version of the mod. The size uses decimal units:
  // 2000000 bytes are shown as "2 MB".
  EXPECT_EQ(seen["preview"],
            json({"Install “" + hostile + "”", "Created by " + hostile, "2 MB", hostile, hostile}));
  // Accepting a preview answers plain true, unlike confirm, which answers an object.
  EXPECT_EQ(seen["accepted"], true);
  EXPECT_EQ(seen["found"], json({hostile, hostile}));
  EXPECT_EQ(seen["path"], hostile);
  // The page address is kept as an attribute of its button, so it must survive unchanged there,
  // quote included.
  EXPECT_EQ(seen["missing"], json({hostile, hostile}));
  EXPECT_EQ(seen["injected"], 0);
}
