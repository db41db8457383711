// The page's handler tables in the real window, through the stub bridge: for
// each click, submit and change, the commands it calls with their arguments,
// the view it leaves the page on and the toasts it shows.
#include <gtest/gtest.h>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// The suite's window is started once with seeded data; before a test, SetUp puts stub answers,
// page state and two script helpers in place. A test then sends scripts through page, which run in
// the window and hand their return value back as JSON. Because the tests share one suite setup, a
// loop over cases has to reset whatever the previous case changed.
class ActionsTest : public ProbeSuite {
 protected:
  // Runs once for the suite. The callback gets the data folder and writes the settings, two
  // accounts and one instance. Language "en" matters because the rows compare toasts with their
  // English wording.
  static void SetUpTestSuite() {
    start([](const std::filesystem::path& data) {
      write_text(data / "settings.json",
                 R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true,"memoryMb":4096})");
      write_text(data / "accounts.json",
                 R"({"active":"acc","list":[{"id":"acc","name":"Steve","skin":null},
                                             {"id":"acc2","name":"Alex","skin":null}]})");
      // The rows depend on this pair: handlers are called with the id alpha, while toasts quote
      // the name Alpha.
      save_sample_instance(data, "alpha", "Alpha");
    });
  }

  // Every command a handler may reach answers something plausible; the
  // calls that only refresh what the page shows are left out of the record.
  void SetUp() override {
    // The base class's SetUp comes first, because the script below already needs the probe and its
    // state.
    ProbeSuite::SetUp();
    // The content state is built so that a wrong filter shows: resourcepack is the open kind,
    // m.jar is a mod that also has an update, and b.zip is of the right kind but has none. The
    // account answers list Steve alone while the page's state also holds Alex, so a handler that
    // stores the answer shortens the list. answerDialog waits for the page to settle before it
    // looks for the button, since a dialog not yet drawn would make querySelector return null and
    // the click throw.
    page(
        "const { state } = probe.state;"
        "const accounts = { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }] };"
        "probe.stub({ instances: { answer: state.instances }, albums: { answer: [] }, content: { answer: [] "
        "},"
        " install: {}, play: {}, export: { answer: true }, deleteInstance: {}, leave: {}, cleanUp: { answer: "
        "0 },"
        " cancel: {}, openFolder: {}, openPage: {}, openStore: {}, openCreatorPage: {},"
        " activateAccount: { answer: accounts }, removeAccount: { answer: accounts },"
        " saveSettings: { echo: true }, editPublication: {}, revokeCode: {}, disallowPlayer: {}, "
        "removePublication: {},"
        " creatorDashboard: { answer: { team: 'Team', instances: [] } }, syncLibrary: { answer: { removed: "
        "[] } },"
        " removeContent: {}, updateContent: {}, toggleContent: {}, addContent: {}, addFabricApi: {},"
        " editInstance: {}, report: {}, addCode: {}, allowPlayer: {}, redeemCreatorCode: { answer: 'Team' },"
        " createInstance: { answer: state.instances[0] }, changeVersion: { answer: state.instances[0] },"
        " join: { answer: { ...state.instances[0], remote: { status: 'upcoming' } } } });"
        "state.loginConfigured = true; state.cloudConfigured = true; state.signingIn = false;"
        "state.accounts = { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }, { id: 'acc2', "
        "name: 'Alex', skin: null }] };"
        "state.content = { id: 'alpha', kind: 'resourcepack', busy: new Set(), search: null, updates: { "
        "'a.zip': '2', 'c.zip': '3', 'm.jar': '4' },"
        " items: [{ kind: 'resourcepack', file: 'a.zip', title: 'A' }, { kind: 'mod', file: 'm.jar', title: "
        "'M' },"
        "         { kind: 'resourcepack', file: 'b.zip', title: 'B' }, { kind: 'resourcepack', file: "
        "'c.zip', title: 'C' }] };"
        "window.answerDialog = async (value) => { await probe.settled();"
        " document.querySelector(`#dialog button[value=${value}]`).click(); };"
        "window.recorded = () => probe.calls.filter(c => !['instances', 'albums', 'content', "
        "'syncLibrary'].includes(c[0]));"
        "return null;");
  }
};

// One table case: a script to run and what the page must show afterwards. The loop that owns the
// table resets the page; check itself clears nothing.
struct Row {
  std::string name;
  std::string run;  // script that runs the handler; awaited
  // An array of such calls, in the order they were made. The tables build it with json::parse
  // because the library reads nested braces of string pairs as an object: {{"play","alpha"}} would
  // become {"play":"alpha"} instead of an array holding one call.
  json calls;       // [wrapper, ...arguments]
  // The route's view after the script. Where the loop sets the route to home first, "home" means
  // that the handler did not leave the page elsewhere.
  std::string view;
  // Toast texts in page order. A single text in braces becomes an array of one string;
  // json::array() stands for no toast at all.
  json toasts;
};

// Runs one row and compares the outcome. The row's script sits inside its own async function, so
// it may use await and declare constants such as done or form without touching the code that
// follows it.
void check(const Row& row) {
  SCOPED_TRACE(row.name);
  // Calls, view and toasts are read in one return expression after the page has settled, so the
  // three values belong to the same moment.
  const auto seen = ProbeSuite::page("await (async () => {" + row.run +
                                     "})(); await probe.settled();"
                                     "return { calls: recorded(), view: probe.state.state.route.view,"
                                     " toasts: probe.toasts().map(t => t.text) };");
  // The comparison is exact: an extra call, a missing one or a changed order fails the row, not
  // just a wrong argument.
  EXPECT_EQ(seen["calls"], row.calls);
  EXPECT_EQ(seen["view"], row.view);
  EXPECT_EQ(seen["toasts"], row.toasts);
}

// Prefix for rows that can simply await a handler; the row adds .name(...) or
// ['dashed-name'](...). Rows that answer a dialog cannot use it: the handler waits for the answer,
// so awaiting it first would never reach answerDialog. They keep the promise in done, answer, and
// then await it.
const std::string act = "await probe.actions.actions";

}  // namespace

// Covers what a user does to an instance. Install and repair share one command and differ in its
// last argument, false or true, and in the toast. Deleting asks first: accepting gives
// deleteInstance, then cleanUp, and moves to the library, while declining makes no call and stays.
TEST_F(ActionsTest, InstanceActions) {
  // A folder opened without an id is expected as null in the call. The language row cuts the saved
  // record down to language and welcomed: es shows the change, and true shows that another field
  // was sent along. It also sets the language back to en, since expected texts are English.
  const std::vector<Row> rows = {
      {"install",
       act + ".install({ id: 'alpha' });",
       json::parse(R"([["install","alpha",false]])"),
       "home",
       {"“Alpha” is ready to play."}},
      {"repair",
       act + ".repair({ id: 'alpha' });",
       json::parse(R"([["install","alpha",true]])"),
       "home",
       {"“Alpha” is in good shape."}},
      {"export",
       act + ".export({ id: 'alpha' });",
       json::parse(R"([["export","alpha"]])"),
       "home",
       {"Alpha was exported."}},
      {"export cancelled in the save dialog",
       "probe.stub({ export: { answer: false } });" + act + ".export({ id: 'alpha' });",
       json::parse(R"([["export","alpha"]])"), "home", json::array()},
      {"play", act + ".play({ id: 'alpha' });", json::parse(R"([["play","alpha"]])"), "home", json::array()},
      {"cancel the sign-in", act + ".cancel({ id: 'sign-in' });", json::parse(R"([["cancel","sign-in"]])"),
       "home", json::array()},
      {"open a folder without id", act + "['open-folder']({ folder: 'instance' });",
       json::parse(R"([["openFolder","instance",null]])"), "home", json::array()},
      {"open the captures of an album", act + "['open-folder']({ folder: 'captures', id: 'alpha' });",
       json::parse(R"([["openFolder","captures","alpha"]])"), "home", json::array()},
      {"delete, accepted",
       "const done = probe.actions.actions['delete-instance']({ id: 'alpha' }); await "
       "answerDialog('accept'); await done;",
       json::parse(R"([["deleteInstance","alpha"],["cleanUp"]])"),
       "library",
       {"“Alpha” was deleted."}},
      {"delete, declined",
       "const done = probe.actions.actions['delete-instance']({ id: 'alpha' }); await "
       "answerDialog('cancel'); await done;",
       json::array(), "home", json::array()},
      {"language: the whole record with the new language",
       act + ".language({ kind: 'es' }); probe.i18n.setLanguage('en');"
             "probe.calls = probe.calls.map(c => c[0] === 'saveSettings' ? [c[0], c[1].language, "
             "c[1].welcomed] : c);",
       json::parse(R"([["saveSettings","es",true]])"), "home", json::array()},
  };
  for (const auto& row : rows) {
    // The export stub is set again for each row because the cancelled export makes it answer
    // false. Without this, that answer would carry over to the rows after it.
    page(
        "probe.calls = []; probe.state.state.route = { view: 'home', id: null, tab: null };"
        "document.getElementById('toasts').replaceChildren(); probe.stub({ export: { answer: true } }); "
        "return null;");
    check(row);
  }
}

// With no account, play must not reach its command: the call list stays empty and the page moves
// to accounts. Which message appears depends on whether sign-in is configured.
TEST_F(ActionsTest, PlayWithoutAnAccountGoesToAccountsWithTheRightCode) {
  // The first value goes into loginConfigured, the second is the toast expected for it.
  const std::vector<std::pair<bool, std::string>> cases = {
      {true, "Sign in with an account that owns Minecraft."},
      {false, "Sign-in is not enabled in this version yet."},
  };
  for (const auto& [configured, text] : cases) {
    // Empties the account list that SetUp filled and draws a lone button carrying the action and
    // the id as data attributes, so a real click has something to find.
    page(
        "probe.calls = []; document.getElementById('toasts').replaceChildren();"
        "probe.state.state.accounts = { active: null, list: [] };"
        "probe.state.state.loginConfigured = " +
        std::string(configured ? "true" : "false") +
        "; probe.state.state.route = { view: 'home', id: null, tab: null };"
        "probe.view(() => probe.html.html`<button id=p data-action=play data-id=alpha>p</button>`);"
        "return null;");
    // Through the click delegation, which shows the handler's failure.
    check({"play, login " + std::to_string(configured),
           "document.getElementById('p').click(); await probe.settled();",
           json::array(),
           "accounts",
           {text}});
  }
}

// Covers accounts and publications. The changes expect a creatorDashboard call after their own
// command, which reloads the studio's data; a dismissed dialog and the request for a creator code
// do not.
TEST_F(ActionsTest, AccountAndStudioActions) {
  // Alex's name in the removal toast has to come from the list the page held before, because the
  // stub's answer contains Steve alone. In the revoke rows, the ticked box becomes the final true.
  // Escape is played as a browser does it, a cancel event and then the closing; the made-up event
  // does not close the dialog by itself, hence the explicit close().
  const std::vector<Row> rows = {
      {"activate", act + "['activate-account']({ id: 'acc2' });",
       json::parse(R"([["activateAccount","acc2"],["creatorDashboard"]])"), "home", json::array()},
      {"remove, accepted",
       "const done = probe.actions.actions['remove-account']({ id: 'acc2' }); await answerDialog('accept'); "
       "await done;",
       json::parse(R"([["removeAccount","acc2"],["creatorDashboard"]])"),
       "home",
       {"Alex was removed."}},
      {"visibility", act + ".visibility({ id: 'r1', kind: 'public' });",
       json::parse(R"([["editPublication","r1",{"visibility":"public"}],["creatorDashboard"]])"), "home",
       json::array()},
      {"revoke with the expel box ticked",
       "const done = probe.actions.actions['revoke-code']({ id: 'r1', code: 'C0DE' }); await probe.settled();"
       "document.querySelector('#dialog [name=option]').checked = true; await answerDialog('accept'); await "
       "done;",
       json::parse(R"([["revokeCode","r1","C0DE",true],["creatorDashboard"]])"), "home", json::array()},
      {"revoke dismissed by Escape",
       "const done = probe.actions.actions['revoke-code']({ id: 'r1', code: 'C0DE' }); await probe.settled();"
       "document.getElementById('dialog').dispatchEvent(new Event('cancel')); "
       "document.getElementById('dialog').close();"
       "await done;",
       json::array(), "home", json::array()},
      {"disallow", act + ".disallow({ id: 'r1', uuid: 'u1' });",
       json::parse(R"([["disallowPlayer","r1","u1"],["creatorDashboard"]])"), "home", json::array()},
      {"remove a publication",
       "const done = probe.actions.actions['remove-publication']({ id: 'r1', name: 'N' }); await "
       "answerDialog('accept');"
       "await done;",
       json::parse(R"([["removePublication","r1"],["creatorDashboard"]])"), "home", json::array()},
      {"request a creator code", act + "['request-code']();", json::parse(R"([["openCreatorPage"]])"), "home",
       json::array()},
  };
  for (const auto& row : rows) {
    // Both accounts are put back for each row, because the answers to activating and removing list
    // Steve alone. Otherwise the removal that follows the activation would no longer find acc2.
    page(
        "probe.calls = []; probe.state.state.route = { view: 'home', id: null, tab: null };"
        "probe.state.state.accounts = { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null },"
        " { id: 'acc2', name: 'Alex', skin: null }] };"
        "document.getElementById('toasts').replaceChildren(); return null;");
    check(row);
  }
}

// The handlers receive at most a file name; the instance id and, where the command takes one, the
// kind come from state.content.
TEST_F(ActionsTest, ContentActionsWorkOnTheTabsInstanceAndKind) {
  // Update all starts from the items a.zip, m.jar, b.zip, c.zip. m.jar drops out as a mod and
  // b.zip as having no update, which leaves a.zip and c.zip. In the switch-off row the new
  // checkbox is unticked by default, so the command gets false.
  const std::vector<Row> rows = {
      {"remove", act + "['remove-content']({ file: 'b.zip' });",
       json::parse(R"([["removeContent","alpha","resourcepack","b.zip"]])"), "home", json::array()},
      {"update one", act + "['update-one']({ file: 'a.zip' });",
       json::parse(R"([["updateContent","alpha",["a.zip"]]])"), "home", json::array()},
      {"update all of the shown kind, in list order", act + "['update-all']();",
       json::parse(R"([["updateContent","alpha",["a.zip","c.zip"]]])"), "home", json::array()},
      {"switch off",
       "const box = document.createElement('input'); box.type = 'checkbox'; box.dataset.file = 'a.zip';"
       "await probe.actions.changes['toggle-content'](box);",
       json::parse(R"([["toggleContent","alpha","resourcepack","a.zip",false]])"), "home", json::array()},
      {"Fabric API", act + "['add-fabric-api']();", json::parse(R"([["addFabricApi","alpha"]])"), "home",
       json::array()},
  };
  // The first pass stores the item list on window and later passes take it from there, so a list
  // replaced by a reload does not reach the next row. The backslash in the assignment operator
  // keeps the two question marks and the equals sign from being read as a trigraph; the page still
  // receives the plain operator.
  for (const auto& row : rows) {
    // Each operation reloads the tab's list; every row starts from the same one.
    page(
        "probe.calls = []; probe.state.state.content.items = window.items ?\?= "
        "probe.state.state.content.items;"
        "probe.state.state.content.updates = { 'a.zip': '2', 'c.zip': '3', 'm.jar': '4' }; return null;");
    check(row);
  }
  // An added hit of the search open at the click turns into the added tag; the busy key is gone.
  EXPECT_EQ(page("const { content } = probe.state.state;"
                 "content.search = { query: '', hits: [{ project: 'p1', installed: false }], total: 1, page: "
                 "0, loading: false };"
                 "const open = content.search; await probe.actions.actions['add-content']({ id: 'p1' });"
                 "return { installed: open.hits[0].installed, busy: [...content.busy] }"),
            json::parse(R"({"installed":true,"busy":[]})"));
}

// Form handlers are called directly with a form element, which shows how raw field text becomes
// command arguments: trimmed, turned into null when empty, or converted to a number.
TEST_F(ActionsTest, FormsSendTheirFieldsByTheCommandTablesKeys) {
  // Script text put in front of a row's own script. It builds a form from HTML fields, copies data
  // into the dataset, where handlers find the id, and attaches the form to the view.
  const std::string form =
      "const form = (fields, data = {}) => { const f = document.createElement('form');"
      " for (const [k, v] of Object.entries(data)) f.dataset[k] = v;"
      " f.innerHTML = fields; document.getElementById('view').append(f); return f; };";
  // A blank name is replaced by loader and version, giving "Fabric 1.21.1", and the empty loader
  // version is sent as null. The limit "5" must arrive as the number 5, as JSON treats the text
  // "5" as different. " Alpha " trims to the present name, so nothing is saved, yet naming must
  // still end as null. Creating and changing a version both go on to install the instance they got
  // back.
  const std::vector<Row> rows = {
      {"new instance with a blank name",
       form + "await probe.actions.forms['new-instance'](form('<input name=name value=\" \">"
              "<input type=radio name=loader value=fabric checked><input name=version value=1.21.1>"
              "<select name=loaderVersion><option value=\"\">x</option></select>'));",
       json::parse(
           R"([["createInstance","Fabric 1.21.1","1.21.1","fabric",null],["install","alpha",false]])"),
       "instance",
       {"“Alpha” is ready to play."}},
      {"change version keeps the chosen loader version",
       form + "await probe.actions.forms['change-version'](form('<input type=radio name=loader value=quilt "
              "checked>"
              "<input name=version value=1.20.1><input name=loaderVersion value=0.26.0>', { id: 'alpha' }));",
       json::parse(R"([["changeVersion","alpha","1.20.1","quilt","0.26.0"],["install","alpha",false]])"),
       "instance",
       {"“Alpha” is ready to play."}},
      {"report",
       form + "await probe.actions.forms.report(form('<input name=reason value=broken>"
              "<textarea name=detail> crashes </textarea>', { id: 'alpha' }));",
       json::parse(R"([["report","alpha","broken","crashes"]])"),
       "home",
       {"Thanks. The team will look at your report."}},
      {"dates, both empty",
       form + "await probe.actions.forms.dates(form('<input name=starts value=\"\">"
              "<input name=ends value=\"\">', { id: 'r1' }));",
       json::parse(R"([["editPublication","r1",{"starts":null,"ends":null}],["creatorDashboard"]])"),
       "home",
       {"Saved."}},
      {"add a code without a limit",
       form + "await probe.actions.forms['add-code'](form('<input name=maxUses>', { id: 'r1' }));",
       json::parse(R"([["addCode","r1",{"maxUses":null}],["creatorDashboard"]])"), "home", json::array()},
      {"add a code of five uses",
       form + "await probe.actions.forms['add-code'](form('<input name=maxUses value=5>', { id: 'r1' }));",
       json::parse(R"([["addCode","r1",{"maxUses":5}],["creatorDashboard"]])"), "home", json::array()},
      {"allow a player",
       form + "await probe.actions.forms.allow(form('<input name=name value=\" Notch \">', { id: 'r1' }));",
       json::parse(R"([["allowPlayer","r1","Notch"],["creatorDashboard"]])"), "home", json::array()},
      {"rename to the same name saves nothing",
       form + "probe.state.state.naming = 'alpha'; await probe.actions.forms.rename(form('<input name=name "
              "value=\" Alpha \">',"
              " { id: 'alpha' })); if (probe.state.state.naming !== null) throw new Error('still naming');",
       json::array(), "home", json::array()},
      {"rename to blanks saves nothing",
       form + "await probe.actions.forms.rename(form('<input name=name value=\"   \">', { id: 'alpha' }));",
       json::array(), "home", json::array()},
      {"rename keeps the own memory",
       form + "await probe.actions.forms.rename(form('<input name=name value=Beta>', { id: 'alpha' }));",
       json::parse(R"([["editInstance","alpha","Beta",null]])"), "home", json::array()},
  };
  for (const auto& row : rows) {
    // The first two rows end on the instance view with a toast, so route and toasts are reset
    // before the next row is judged.
    page(
        "probe.calls = []; probe.state.state.route = { view: 'home', id: null, tab: null };"
        "document.getElementById('toasts').replaceChildren(); return null;");
    check(row);
  }
}

// One field takes both kinds of code. In these cases, sixteen letters, not counting dashes and
// spaces, make a creator key; other lengths go to join. Either way the text is sent as it was
// typed.
TEST_F(ActionsTest, JoinCodesGoToTheCreatorKeyOrTheInstanceByTheirLetters) {
  // A code, the sign-in situation it is entered in, and the outcome.
  struct Case {
    std::string code;
    // Whether the page has an active account; false leaves the list empty as well.
    bool account;
    // Goes into loginConfigured, which the last case needs for its message.
    bool configured;
    // saveSettings appears with {} because the test blanks its argument before comparing.
    json calls;
    json toasts;
  };
  // The second code has eight pairs of letters, so 16, and counts as a key despite spaces and
  // lower case. The fourth has no separators but 17 letters, one too many, and goes to join, as do
  // the 8 letters of ABCD-EFGH. The join stub answers with an upcoming instance, and no install is
  // expected after it. Without an account the code is not sent at all.
  const std::vector<Case> cases = {
      {"ABCD-EFGH-IJKL-MNOP",
       true,
       true,
       json::parse(
           R"([["redeemCreatorCode","ABCD-EFGH-IJKL-MNOP"],["creatorDashboard"],["saveSettings",{}],["creatorDashboard"]])"),
       {"You can now publish as Team."}},
      {"ab cd ef gh ij kl mn op",
       true,
       true,
       json::parse(
           R"([["redeemCreatorCode","ab cd ef gh ij kl mn op"],["creatorDashboard"],["saveSettings",{}],["creatorDashboard"]])"),
       {"You can now publish as Team."}},
      {"ABCD-EFGH", true, true, json::parse(R"([["join","ABCD-EFGH"]])"), {"“Alpha” was added."}},
      {"ABCDEFGHIJKLMNOPQ",
       true,
       true,
       json::parse(R"([["join","ABCDEFGHIJKLMNOPQ"]])"),
       {"“Alpha” was added."}},
      {"ABCD-EFGH", false, false, json::array(), {"Sign-in is not enabled in this version yet."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The studio is reset too, since a redeemed key changes who the creator is. The code is dumped
    // as JSON to become a quoted script string inside the template. Clicking the button submits
    // the form as a user would, so nothing can be awaited directly; the repeated waits give the
    // chain of up to four calls time to finish.
    page(
        "probe.calls = []; document.getElementById('toasts').replaceChildren();"
        "probe.state.state.route = { view: 'home', id: null, tab: null };"
        "probe.state.state.studio = { loaded: false, creator: null, shareable: { id: null, list: [] } };"
        "probe.state.state.accounts = " +
        std::string(c.account ? "{ active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }] }"
                              : "{ active: null, list: [] }") +
        "; probe.state.state.loginConfigured = " + (c.configured ? "true" : "false") +
        ";"
        "probe.view(() => probe.html.html`<form data-form=join><input name=code value=\"${" +
        json(c.code).dump() +
        "}\"><button id=go>go</button></form>`);"
        "document.getElementById('go').click(); for (let i = 0; i < 6; i += 1) await probe.settled(); return "
        "null;");
    // The saved settings are replaced by an empty object, so the test fixes that the save happens
    // and where in the order, not what the record contains.
    const auto seen = page(
        "return { calls: recorded().map(c => c[0] === 'saveSettings' ? ['saveSettings', {}] : c),"
        " toasts: probe.toasts().map(t => t.text) }");
    EXPECT_EQ(seen["calls"], c.calls);
    EXPECT_EQ(seen["toasts"], c.toasts);
  }
}

// A pack file is imported straight away, while a folder is first searched for instances. Exactly
// one find is imported without asking; none or several open the dialog.
TEST_F(ActionsTest, ImportFromSortsPacksFoldersAndFoundInstances) {
  struct Case {
    std::string path;
    json found;    // look_into's answer
    json imports;  // paths given to import
    bool dialog;   // the import dialog shows the found instances
  };
  // The import must use the path of the found instance, /f/a, and not the folder /f that was
  // searched.
  const json one = json::parse(R"([{"name":"A","minecraft":"1.20.1","loader":"fabric","path":"/f/a"}])");
  const json two = json::parse(R"([{"name":"A","minecraft":"1.20.1","loader":"fabric","path":"/f/a"},
                                   {"name":"B","minecraft":"1.21","loader":"vanilla","path":"/f/b"}])");
  // The two packs have mixed-case endings, so the ending must be matched without regard to case.
  // Their found list is empty on purpose: if a pack were searched like a folder, the dialog would
  // open, as in the fourth case, and the row would fail.
  const std::vector<Case> cases = {
      {"/p/PACK.ZIP", json::array(), json::parse(R"(["/p/PACK.ZIP"])"), false},
      {"/p/pack.MrPack", json::array(), json::parse(R"(["/p/pack.MrPack"])"), false},
      {"/f", one, json::parse(R"(["/f/a"])"), false},
      {"/f", json::array(), json::array(), true},
      {"/f", two, json::array(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.found.dump());
    // Import is made to fail as cancelled, so the path is recorded and no result has to be
    // supplied. The dialog's details are read while it is open; otherwise they fall back to an
    // empty list, 0 and null.
    const auto seen = page(
        "probe.calls = []; probe.stub({ lookInto: { answer: " + c.found.dump() +
        " }, import: { reject: { code: 'cancelled' } } });"
        "await probe.actions.importFrom(" +
        json(c.path).dump() +
        "); await probe.settled();"
        "const dialog = document.getElementById('dialog');"
        "return { imports: probe.called('import').map(a => a[0]), dialog: dialog.open,"
        " group: dialog.open ? [...dialog.querySelectorAll('[data-launcher]')].map(b => b.textContent) : [],"
        " rows: dialog.open ? dialog.querySelectorAll('input[name=path]').length : 0,"
        " start: dialog.open ? dialog.querySelector('[name=start]')?.disabled ?? null : null }");
    EXPECT_EQ(seen["imports"], c.imports);
    EXPECT_EQ(seen["dialog"], c.dialog);
    if (c.dialog) {
      // The folder's instances under one group named "Folder"; nothing ticked yet.
      EXPECT_EQ(seen["group"], json::array({"Folder"}));
      // Holds for the empty folder as well: the group is there with 0 rows, against 2 for the
      // folder with two instances.
      EXPECT_EQ(seen["rows"], c.found.size());
      EXPECT_EQ(seen["start"], true);
    }
    // Leaves the next case a closed dialog, as dialog.open would otherwise still be true from this
    // one. Closing a dialog that is not open does nothing.
    page("document.getElementById('dialog').close(); return null;");
  }
}

// The ticked packs are imported in turn. A rejected one gives an error toast and does not stop the
// rest, and the missing files of all packs are collected into one dialog at the end.
TEST_F(ActionsTest, ImportingSeveralPacksGoesOnPastAFailureAndShowsTheMissingFilesOnce) {
  // The import function is replaced by hand because its answer depends on the call: the second is
  // rejected, the others resolve with one missing file named after the path. The replacement
  // therefore records its own calls. The handler is not awaited, so the script waits up to 20
  // rounds for the third import and then 10 more for the closing dialog.
  const auto seen = page(
      "const { state } = probe.state; const made = (id) => ({ ...state.instances[0], id, name: id });"
      "let call = 0; probe.api.api.import = (path) => { probe.calls.push(['import', path]); call += 1;"
      " if (call === 2) return Promise.reject({ code: 'unknownPack', detail: path });"
      " return Promise.resolve({ instance: made(path), missing: [{ name: `${path}.jar`, page: "
      "'https://modrinth.com/x' }] }); };"
      "probe.calls = [];"
      "const dialog = document.getElementById('dialog');"
      "dialog.innerHTML = '<form data-form=import><input type=checkbox name=path value=one checked>"
      "<input type=checkbox name=path value=two checked><input type=checkbox name=path value=three>"
      "<input type=checkbox name=path value=four checked></form>'; dialog.showModal();"
      "probe.actions.forms.import(dialog.querySelector('form'));"
      "for (let i = 0; i < 20 && probe.called('import').length < 3; i += 1) await probe.settled();"
      "for (let i = 0; i < 10; i += 1) await probe.settled();"
      "return { imports: probe.called('import').map(a => a[0]), installs: probe.called('install').length,"
      " view: state.route.view, missing: [...dialog.querySelectorAll('strong')].map(s => s.textContent),"
      " open: dialog.open, toasts: probe.toasts().map(t => [t.text, t.error]) }");
  // "three" is absent because its box is not ticked; "four" shows that the run went on after "two"
  // failed.
  EXPECT_EQ(seen["imports"], json::parse(R"(["one","two","four"])"));
  // Both imported packs still lack a file, and neither is installed.
  EXPECT_EQ(seen["installs"], 0);
  EXPECT_EQ(seen["view"], "library");
  EXPECT_EQ(seen["open"], true);
  // One list holds the files of the first and the last import; the failed pack adds nothing.
  EXPECT_EQ(seen["missing"], json::parse(R"(["one.jar","four.jar"])"));
  // The second value is the toast's error flag, true for the rejected pack alone. The order
  // follows the imports.
  EXPECT_EQ(seen["toasts"],
            json::parse(R"([["“one” was imported.",false],["That file is not a supported modpack.",true],
                                            ["“four” was imported.",false]])"));
  // Taken while the dialog is still open, which the script leaves so.
  save_screenshot(*session_, "dialog-missing-files");
}

// Two rules of the content search: typing is gathered until a pause, and an answer counts only if
// it belongs to the latest query.
TEST_F(ActionsTest, SearchesAnswerOncePerPauseAndStaleAnswersAreDropped) {
  // The replaced search returns promises that stay open until the script resolves them, which lets
  // it choose the order of the answers. Three letters arrive 50 ms apart, then 400 ms pass, so the
  // pause must be longer than the first and shorter than the second. The answer to "sod" is
  // delivered first and the one to the empty query after it, as a slow reply would be.
  const auto seen = page(
      "const { state } = probe.state; const answers = [];"
      "probe.api.api.searchContent = (id, kind, query, page) => { probe.calls.push(['searchContent', id, "
      "kind, query, page]);"
      " return new Promise((resolve) => answers.push({ query, resolve })); };"
      "probe.calls = []; state.content.search = null; state.content.kind = 'mod';"
      "state.route = { view: 'instance', id: 'alpha', tab: 'content' };"
      "probe.actions.actions['open-search'](); await probe.settled();"
      "const field = document.querySelector('[data-input=search-content]');"
      "const focused = document.activeElement === field;"
      "for (const typed of ['s', 'so', 'sod']) { field.value = typed;"
      " field.dispatchEvent(new Event('input', { bubbles: true })); await new Promise(r => setTimeout(r, "
      "50)); }"
      "await new Promise(r => setTimeout(r, 400));"
      "const asked = probe.called('searchContent').map(a => a[2]);"
      "answers[1].resolve({ hits: [{ project: 'new', title: 'New' }], total: 1 });"
      "answers[0].resolve({ hits: [{ project: 'old', title: 'Old' }], total: 9 });"
      "await probe.settled();"
      "return { focused, asked, hits: state.content.search.hits.map(h => h.project), loading: "
      "state.content.search.loading }");
  // The empty query that opened the search, then one search for the pause after typing.
  EXPECT_EQ(seen["asked"], json::parse(R"(["","sod"])"));
  // Opening the search puts the cursor in its field, so one can type at once.
  EXPECT_EQ(seen["focused"], true);
  // The late answer carried "old" and must not replace the newer hits.
  EXPECT_EQ(seen["hits"], json::parse(R"(["new"])"));
  // The answer to the latest query ends the loading, and the dropped one does not turn it on
  // again.
  EXPECT_EQ(seen["loading"], false);
  // A failed search ends the loading, so "more" works again.
  EXPECT_EQ(
      page("const { state } = probe.state; probe.stub({ searchContent: { reject: { code: 'network' } } });"
           "state.content.search.total = 30;"
           "await probe.actions.actions['more-results']().catch(() => {});"
           "return state.content.search.loading"),
      false);
}
