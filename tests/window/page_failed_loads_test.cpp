// Loads that fail, in the real window: what failed says so where it would
// have shown, once, and a failure met again on every visit is one toast.
#include <gtest/gtest.h>

#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// Each test scripts the page through `page`: it stubs the bridge's answers, moves between views
// with `probe.load.go`, waits with `until`, and returns what it saw as JSON for the C++ side to
// compare. The fixture starts one program for the suite and puts the account, wardrobe, remote and
// skin state back before each test, so a test starts with nothing loaded. The account id 'acc' set
// here is the one the joined instance refers to.
class FailedLoadsTest : public ProbeSuite {
 protected:
  static void SetUpTestSuite() { start_creator_with("alpha", "Alpha"); }
  void SetUp() override {
    ProbeSuite::SetUp();
    // Null capes and null contents mean not loaded yet, so a failure has no earlier result to hide
    // behind. `until` hangs on `window` because a script's own constants end with that script. It
    // returns the last result of the condition instead of throwing, so a timeout shows up as a
    // failed comparison.
    page(
        "probe.closet = probe.closet ?? (await import('/js/closet.js'));"
        "const { state } = probe.state;"
        "state.accounts = { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }] };"
        "state.wardrobe = { id: null, capes: null, failure: null }; state.remote = { id: null, contents: "
        "null, failure: null };"
        "Object.assign(state.skins, { list: [], classics: [], current: null, cape: null, selected: "
        "'current', busy: false });"
        // Waits for a condition of the page, five seconds at most.
        "window.until = async (ready) => { const end = Date.now() + 5000;"
        "  while (!ready() && Date.now() < end) await probe.frames(); return ready(); };"
        "return null;");
  }
};

}  // namespace

TEST_F(FailedLoadsTest, AWardrobeThatFailsShowsItsFailureInPlaceOfTheCapesAndOneToastForEveryVisit) {
  // Going home first makes each round a fresh visit to the skins view. The toast stays counted
  // after the first round, so later rounds in effect wait for the failed paragraph alone.
  const auto seen = page(
      "probe.stub({ savedSkins: { answer: [] }, texture: { reject: { code: 'network' } },"
      "  wardrobe: { reject: { code: 'sessionExpired' } } });"
      "const capes = () => document.querySelector('.shelves > p.value')?.textContent ?? null;"
      "const visits = [];"
      "for (let visit = 0; visit < 3; visit++) {"
      "  probe.load.go('home'); probe.load.go('skins');"
      "  const failed = await until(() => document.querySelector('.shelves p.failed') && "
      "probe.toasts().length > 0);"
      "  visits.push({ failed, capes: capes() }); }"
      "return { visits, toasts: probe.toasts(), asked: probe.called('wardrobe').length };");
  const json visit = {{"failed", true}, {"capes", "The session expired. Sign in again with this account."}};
  EXPECT_EQ(seen["visits"], json::array({visit, visit, visit})) << seen.dump();
  // The texture stub rejects too, with 'network', yet this exact list leaves room only for the
  // wardrobe's message.
  EXPECT_EQ(seen["toasts"],
            json::parse(R"([{"text":"The session expired. Sign in again with this account.","error":true}])"))
      << seen.dump();
  // Three requests for three visits: the single toast comes from not repeating the message, not
  // from skipping the load.
  EXPECT_EQ(seen["asked"], 3);
  // The next load that works shows the capes.
  EXPECT_EQ(
      page("probe.stub({ wardrobe: { answer: { skin: null, capes: [] } } });"
           "probe.load.go('home'); probe.load.go('skins');"
           "await until(() => probe.state.state.wardrobe.capes !== null); await probe.frames();"
           "return [document.querySelectorAll('.shelves p.failed').length,"
           "  document.querySelector('.shelves > p.value')?.textContent ?? null];"),
      json::parse(R"([0,"Your account has no capes. Minecraft only allows the ones Mojang gives out."])"));
}

// Three visits in turn fail, succeed and fail again, so the last one has a list already read that
// could wrongly stay on show.
TEST_F(FailedLoadsTest, AJoinedInstanceWhoseContentsCannotBeReadSaysSoInPlaceOfTheList) {
  // Spreading alpha keeps the fields a view needs, while `remote` makes the copy a joined
  // instance. `shown` finds either the notice or the content list, whichever is drawn, and
  // `failed` is true only for a notice marked as a failure.
  const auto seen = page(
      "const { state } = probe.state; const alpha = state.instances.find((i) => i.id === 'alpha');"
      "state.instances = [{ ...alpha, id: 'joined', name: 'Joined', remote: { account: 'acc', creator: "
      "'Maker',"
      "  visibility: 'public', status: 'available', ends: null } }];"
      "probe.stub({ remoteContents: { reject: { code: 'network', detail: 'refused' } } });"
      "const shown = () => document.querySelector('#view .nothing, #view .content-tab');"
      "const failed = () => shown()?.classList.contains('failed');"
      "probe.load.go('instance', 'joined', 'content'); await until(failed);"
      "const first = { text: shown().textContent, failed: failed() };"
      // Read before, failing now: the failure, not the earlier list.
      "probe.stub({ remoteContents: { answer: { size: 2048, mods: [{ title: 'Sodium', version: '1', icon: "
      "null, own: false }] } } });"
      "probe.load.go('home'); probe.load.go('instance', 'joined', 'content');"
      "await until(() => shown()?.classList.contains('content-tab'));"
      "const listed = shown().querySelectorAll('.list > *').length;"
      "probe.stub({ remoteContents: { reject: { code: 'network', detail: 'refused' } } });"
      "probe.load.go('home'); probe.load.go('instance', 'joined', 'content'); await until(failed);"
      "return { first, listed, again: { text: shown().textContent, failed: failed() },"
      "  toasts: probe.toasts().map((t) => t.text) };");
  const json failure = {{"text", "Could not connect. Check your internet and try again."}, {"failed", true}};
  EXPECT_EQ(seen["first"], failure) << seen.dump();
  // The one stubbed mod gives one row, which proves the list was really drawn before the second
  // failure replaced it.
  EXPECT_EQ(seen["listed"], 1) << seen.dump();
  EXPECT_EQ(seen["again"], failure) << seen.dump();
  // The successful read between the two failures does not earn the second one a new toast, and the
  // detail 'refused' stays out of the text.
  EXPECT_EQ(seen["toasts"], json::array({"Could not connect. Check your internet and try again."}))
      << seen.dump();
}
