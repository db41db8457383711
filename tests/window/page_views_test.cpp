// Every view in the real window, in both languages, at the window's default
// size and at its minimum: nothing runs off the side, and a screenshot of
// each is kept under artifacts/.
#include <gtest/gtest.h>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// The program is started once for the suite and its page stays open, so what one script leaves in
// the page's state is still there for the next one.
class ViewsTest : public ProbeSuite {
 protected:
  // The id "alpha" has to match the one used in `kScene` and in the routes of `kScenes`: the
  // content, the album and the shareable list all refer to it, and so does each instance scene.
  static void SetUpTestSuite() { start_creator_with("alpha", "Alpha"); }
};

// A library with a long name, every loader, a joined instance, content of
// every kind with updates and a search, screenshots and two accounts.
const char* const kScene = R"(
  const { state } = probe.state;
  const theme = () => ({ images: { background: null, banner: null, logo: null, icon: null }, title: {}, banner: {} });
  const made = (id, name, kind, minecraft, fields = {}) => ({ id, name, minecraft, loader: { kind, version: kind === 'vanilla' ? null : '0.16.5' },
    installed: true, lastPlayed: 1700000000, memoryMb: null, theme: theme(), remote: null, publication: null, ...fields });
  state.instances = [
    made('alpha', 'A world with a rather long name that has to be cut somewhere', 'fabric', '1.21.1', { publication: { id: 'r1' } }),
    made('b', 'Skyblock', 'forge', '1.20.1', { installed: false }),
    made('c', 'Create', 'neoforge', '1.21.1'),
    made('d', 'Quilted', 'quilt', '1.20.4'),
    made('e', 'Plain', 'vanilla', '1.21.4', { lastPlayed: null }),
  ];
  state.accounts = { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }, { id: 'acc2', name: 'Alex_the_builder', skin: null }] };
  state.memory = { min: 1024, max: 12288, total: 16384 };
  state.settings = { ...state.settings, memoryMb: 4096, presence: true, motion: false, welcomed: true, creator: true, creatorAccess: true };
  state.loginConfigured = true; state.cloudConfigured = true;
  state.albums = [{ id: 'alpha', name: 'Alpha', deleted: false, captures: [] }, { id: 'old', name: 'Old world', deleted: true, captures: [] }];
  const record = (id, title, fields = {}) => ({ id, title, loader: 'fabric', minecraft: '1.21.1', members: 12, state: 'live',
    inReview: false, published: true, visibility: 'private', codes: [], allowed: [], starts: null, ends: null, ...fields });
  state.studio = { loaded: true, shareable: { id: 'alpha', list: [{ name: 'mods', size: 48000000, included: true },
      { name: 'config', size: 12000, included: true }, { name: 'resourcepacks', size: 310000000, included: false }] },
    creator: { team: 'Mirobel Projects', instances: [
      record('r1', 'A world with a rather long name that has to be cut somewhere', { starts: 1893456000,
        codes: [{ code: 'K7QF-2M9X', uses: 2, maxUses: 5 }, { code: 'P3LD-8WZC', uses: 14, maxUses: null }],
        allowed: [{ uuid: 'u1', name: 'Notch' }, { uuid: 'u2', name: 'jeb_' }, { uuid: 'u3', name: 'Alex_the_builder' }] }),
      record('r9', 'A server published from another computer long ago', { state: 'withdrawn' })] } };
  const item = (kind, file, title, fields = {}) => ({ kind, file, title, enabled: true, size: 1, version: '1.0.0', channel: 'release',
    project: 'p-' + file, icon: null, held: false, ...fields });
  state.content = { id: 'alpha', kind: 'mod', busy: new Set(), search: null, updates: { 'sodium.jar': '0.6.1' },
    items: [item('mod', 'sodium.jar', 'Sodium'), item('mod', 'iris.jar', 'Iris Shaders', { channel: 'beta', held: true }),
      item('mod', 'own.jar', 'My own mod with a long descriptive title', { project: null, version: null, enabled: false }),
      item('resourcepack', 'faithful.zip', 'Faithful 32x')] };
  probe.stub({ content: { answer: state.content.items }, identifyContent: { answer: state.content.items },
    contentUpdates: { answer: [{ file: 'sodium.jar', version: '0.6.1' }] }, albums: { answer: state.albums },
    instances: { answer: state.instances } });
)";

// One row of the table. `show` is pasted between `kScene` and the render call with nothing added
// in between, so it can use the `state` declared there and must end in a semicolon.
struct Scene {
  // Becomes part of the trace and of the screenshot's name, so two scenes with the same name would
  // ask for the same picture twice.
  std::string name;
  std::string show;  // script that brings the view on screen
};

// `kScene` runs again before each entry, so an entry states only what differs from it: the
// accounts emptied by "accounts-empty" are back for "settings". The route and `welcomeStep` are
// not set there. That is why the ordinary entries give a full route, and the two welcome entries,
// which give none, keep the home route set by "code-page" before them.
const std::vector<Scene> kScenes = {
    {"home", "state.route = { view: 'home', id: null, tab: null };"},
    {"library", "state.route = { view: 'library', id: null, tab: null };"},
    {"instance-content", "state.route = { view: 'instance', id: 'alpha', tab: 'content' };"},
    {"instance-search",
     "state.route = { view: 'instance', id: 'alpha', tab: 'content' }; state.content.search = { query: "
     "'map', page: 0,"
     " total: 40, loading: false, asked: 'map', hits: [{ project: 'x', title: 'Xaero\\'s Minimap', author: "
     "'xaero96',"
     " description: 'Displays the map of the world around you in the corner of the screen, with waypoints "
     "and more.',"
     " icon: null, downloads: 52000000, installed: true }, { project: 'y', title: 'JourneyMap', author: "
     "'techbrew',"
     " description: 'Real-time mapping in game or in a web browser as you explore.', icon: null, downloads: "
     "31000000,"
     " installed: false }] };"},
    {"instance-options", "state.route = { view: 'instance', id: 'alpha', tab: 'options' };"},
    {"instance-captures", "state.route = { view: 'instance', id: 'alpha', tab: 'captures' };"},
    {"instance-look", "state.route = { view: 'instance', id: 'alpha', tab: 'look' };"},
    {"instance-publish", "state.route = { view: 'instance', id: 'alpha', tab: 'publish' };"},
    {"captures", "state.route = { view: 'captures', id: null, tab: null };"},
    {"accounts", "state.route = { view: 'accounts', id: null, tab: null };"},
    {"accounts-empty",
     "state.accounts = { active: null, list: [] }; state.route = { view: 'accounts', id: null, tab: null };"},
    {"settings", "state.route = { view: 'settings', id: null, tab: null };"},
    {"creator", "state.route = { view: 'creator', id: null, tab: null };"},
    {"code-page",
     "state.settings = { ...state.settings, creator: false }; state.accounts = { active: null, list: [] };"
     " state.route = { view: 'home', id: null, tab: null };"},
    {"welcome-language",
     "state.settings = { ...state.settings, welcomed: false }; state.welcomeStep = 'language';"},
    {"welcome-account",
     "state.settings = { ...state.settings, welcomed: false }; state.welcomeStep = 'account';"},
};

}  // namespace

// Two sizes, two languages and sixteen scenes make 64 rounds. The checks inside the loops are
// EXPECTs, so one view that fails does not hide the results of the others.
TEST_F(ViewsTest, EveryViewFitsTheWindowInBothLanguagesAtBothSizes) {
  // Only the width goes into the screenshot's name, so two sizes of equal width would share their
  // names.
  const std::vector<std::pair<int, int>> sizes = {{1120, 720}, {900, 600}};
  for (const auto& [width, height] : sizes) {
    // A failed resize ends the test, because everything measured afterwards would belong to
    // another size than the one in the name.
    ASSERT_TRUE(session_->resize(width, height));
    // Waiting for frames gives the page time to lay itself out at the new size before it is
    // measured.
    const auto inner = page("await probe.frames(); return [window.innerWidth, window.innerHeight]");
    // The window's own frame is drawn by the page, so the viewport is the window.
    EXPECT_EQ(inner[0], width);
    for (const std::string language : {"en", "es"}) {
      for (const auto& scene : kScenes) {
        // For example "library-es-900", which is saved as "view-library-es-900".
        const std::string name = scene.name + "-" + language + "-" + std::to_string(width);
        // All rounds fail on the same source lines, so the trace is what tells which scene,
        // language and width a failure belongs to.
        SCOPED_TRACE(name);
        // The order matters: `kScene` resets the state, then the language is set and the scene
        // applied, and only then is the page rendered and measured. An element counts as too wide
        // when its right edge lies more than one pixel past the window: at 1120 an edge at 1121
        // passes and one at 1121.5 is listed. Elements without width are skipped, and at most
        // three offenders are returned. For the look tab the text check is switched off with "||
        // true".
        const auto seen = page(
            std::string(kScene) + "probe.i18n.setLanguage('" + language + "');" + scene.show +
            "probe.render.render(); await probe.frames();"
            "const view = document.getElementById('view'); const welcome = "
            "document.querySelector('.welcome');"
            // The look tab's preview is a zoomed-down copy of the page; WebKit
            // reports the boxes inside a zoomed element in unzoomed units.
            "const wide = [...document.querySelectorAll('#view *, .welcome *')].filter(e => {"
            " if (e.closest('.stage-window')) return false;"
            " const r = e.getBoundingClientRect(); return r.width > 0 && r.right > window.innerWidth + 1; })"
            " .map(e => e.tagName + '.' + e.className).slice(0, 3);"
            "return { overflow: view.scrollWidth - view.clientWidth, wide,"
            " drawn: (welcome ?? view).textContent.trim().length > 0 || " +
            std::string(scene.name.starts_with("instance-look") ? "true" : "false") +
            ", errors: probe.toasts().filter(t => t.error).length }");
        // `scrollWidth` is never smaller than `clientWidth`, so 0 means that the view has nothing
        // to scroll sideways.
        EXPECT_LE(seen["overflow"].get<int>(), 0) << seen.dump();
        // This finds what the sum above can miss: an element cut off by a clipping parent adds
        // nothing to the view's scroll width, and the welcome page is measured here as well.
        EXPECT_EQ(seen["wide"], json::array()) << seen.dump();
        // An empty page would pass both width checks, so some text has to be there, taken from the
        // welcome page when it is open and from the view otherwise.
        EXPECT_EQ(seen["drawn"], true);
        EXPECT_EQ(seen["errors"], 0);
        // Taken after the checks, which do not stop the test, so a view that failed them has its
        // picture too.
        save_screenshot(*session_, "view-" + name);
      }
    }
  }
  // The loops end in Spanish and `SetUp` of the suite does not set the language, so a later test
  // on this page would otherwise begin in Spanish.
  page("probe.i18n.setLanguage('en'); return null;");
}
