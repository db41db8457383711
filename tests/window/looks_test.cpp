// Looks in the real window: the animated backgrounds on the software
// renderer, the look rendering of the page and its places, and the look tab.
#include <gtest/gtest.h>

#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/support/test_pictures.h"
#include "tests/window/page_fixture.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// One program for the suite: a creator with two local instances; the first
// has a banner picture on disk.
class LooksTest : public SuitePageTest<LooksTest> {
 protected:
  // The callback fills the data folder that the suite's program works on. Instance "one" is saved
  // through the sample helper first, then its banner file is written and the changed record is
  // saved again. All tests of the suite share this one program, so whatever a test changes must be
  // undone by SetUp.
  static void SetUpTestSuite() {
    start_suite([](const std::filesystem::path& data) {
      write_text(data / "settings.json", R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
      auto one = save_sample_instance(data, "one", "First", 2);
      save_sample_instance(data, "two", "Second", 1);
      write_png(data / "instances" / "one" / "theme" / "banner.png", 800, 400, false, {200, 90, 40, 255});
      // The record names its picture, so the start-up's clean-up of pictures no
      // look names keeps it.
      one.theme.images.banner = "banner.png";
      // The sample helper stored the record before the banner name was set, so it has to be saved
      // a second time. A failed ASSERT leaves only this lambda, which is possible because the
      // lambda returns nothing.
      ASSERT_TRUE(launcher_core::save_instance(data, one));
    });
  }

  // Runs before each test: the base class prepares the page, then the probe script must answer
  // true, since the reset below and every test reach the page's modules through `probe`. A failed
  // ASSERT here makes gtest skip the test body. Instances are read again through the page's API,
  // which drops the looks and names an earlier test changed in memory.
  void SetUp() override {
    SuitePageTest::SetUp();
    ASSERT_EQ(page(looks_probe_script()), true);
    // Each test starts from the bootstrap's instances on the home view, with
    // motion on and a plain look.
    page(
        // The suite's program has no creator key: the start-up's studio call
        // takes the creator's access away, which the looks do not depend on.
        "const { state } = probe.state; state.instances = await probe.api.api.instances();"
        // The stored record names the banner picture so that it stays on disk;
        // a test that shows it names it in its look.
        "for (const i of state.instances) i.theme.images = { background: null, banner: null, logo: null, icon: null };"
        "Object.assign(state.settings, { creator: true, creatorAccess: true });"
        "state.settings.motion = true; state.route = { view: 'home', id: null, tab: null };"
        "probe.render.render(); return null;");
  }

  // Shows instance "one" alone (so its look is the page's) with the look of
  // the script's expression `look`, on the given route.
  static json show(const std::string& look, const std::string& route = "{ view: 'home', id: null, tab: null }") {
    // Object.assign copies only the top level of the look, so a nested object such as `images`,
    // `banner` or `title` replaces the old one whole and has to be given complete. Keys that are
    // not named keep their values, also from an earlier show() in the same test. Both strings are
    // pasted in as script source, so they must be valid JavaScript expressions.
    return page(
        "const { state } = probe.state; const one = state.instances.find(i => i.id === 'one');"
        "Object.assign(one.theme, " + look + ");"
        "state.instances = [one]; state.route = " + route + "; probe.render.render(); return null;");
  }
};

// Counts the draws of the backdrop's effect from now on.
const std::string kCountDraws =
    "const effect = probe.effects.runningEffect('backdrop'); const gl = effect.gl; const draw = gl.drawArrays.bind(gl);"
    "window.draws = 0; gl.drawArrays = (...args) => { window.draws += 1; draw(...args); };";

}  // namespace

// Runs each effect in turn with the colours and motion of the first preset that uses it. An effect
// without a preset makes the script throw on `preset.colors`, so a new effect needs a preset as
// well.
TEST_F(LooksTest, EveryEffectLinksDrawsWithoutAnErrorAndIsNotOneColour) {
  // The pixels are read inside the wrapped drawArrays, directly after the draw, because a WebGL
  // drawing buffer need not keep its content once the frame has been composited. Stopping the
  // effect first gives each name a fresh start, and the wrapper is in place before the first
  // awaited frame.
  const auto results = page(
      "const { effects, theme } = probe; const out = {};"
      "for (const name of effects.effectNames) {"
      "  const preset = theme.presets.find(p => p.effect === name);"
      "  probe.effects.stopEffect('backdrop');"
      "  effects.startEffect('backdrop', document.getElementById('backdrop'), name,"
      "                      { colors: preset.colors, motion: preset.motion, still: false });"
      "  const effect = effects.runningEffect('backdrop'); const gl = effect.gl; const draw = gl.drawArrays.bind(gl);"
      "  let pixels = null;"
      "  gl.drawArrays = (...args) => {"
      "    draw(...args); const { width, height } = gl.canvas; pixels = new Uint8Array(width * height * 4);"
      "    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels); };"
      "  await probe.frames(); await probe.frames();"
      "  let low = 255, high = 0;"
      "  for (let i = 0; pixels && i < pixels.length; i += 4) {"
      "    const light = (pixels[i] * 299 + pixels[i + 1] * 587 + pixels[i + 2] * 114) / 1000;"
      "    low = Math.min(low, light); high = Math.max(high, light); }"
      "  out[name] = { linked: gl.getProgramParameter(effect.program, gl.LINK_STATUS), error: gl.getError(),"
      "                drawn: pixels !== null, spread: Math.round(high - low),"
      "                size: [gl.canvas.width, gl.canvas.height] };"
      "}"
      "probe.effects.stopEffect('backdrop'); return out;");
  // Dumping the answer shows what came back instead of the map of effects, and the ASSERT keeps
  // the loop below from indexing into something that is not an object.
  ASSERT_TRUE(results.is_object()) << results.dump();
  // The count is fixed so that an effect that drops out of `effectNames` is noticed; the loop
  // below would simply pass over it. Adding an effect means raising this number.
  ASSERT_EQ(results.size(), 11u) << results.dump();
  for (const auto& [name, result] : results.items()) {
    EXPECT_EQ(result["linked"], true) << name;
    EXPECT_EQ(result["error"], 0) << name;
    // Without a draw `pixels` stays null and the brightness loop never runs, so low stays 255 and
    // high 0. The spread is then -255 and fails the next check too. Brightness is weighted per
    // channel and runs from 0 to 255: pure red gives 255 × 299 / 1000, about 76.
    EXPECT_EQ(result["drawn"], true) << name;
    // A pattern, not a flat fill with its dither.
    EXPECT_GE(result["spread"].get<int>(), 40) << name << " " << result.dump();
    // Drawn at seven tenths of the window's 1120 × 720, rounded up (less the title bar's 40 px, none here).
    EXPECT_EQ(result["size"], json::parse("[784, 504]")) << name;
  }
}

// Covers the three outcomes of startEffect on a place that already has an effect: the same name
// updates it, another name replaces it, and the same name with another element moves it. The steps
// build on each other, so their order matters.
TEST_F(LooksTest, AnUpdateKeepsTheCanvasAndClockWhileAnotherEffectStartsOver) {
  // `clock` is copied as a number before the second start, because `first` and `again` are
  // expected to be one object and comparing its clock with itself would prove nothing. The fields
  // of `kept` are read with no frame awaited in between, so they show what startEffect itself left
  // behind.
  const auto seen = page(
      "const { effects } = probe; const place = document.getElementById('backdrop');"
      "const motion = { speed: 100, size: 100, strength: 100 };"
      "effects.startEffect('backdrop', place, 'snow', { colors: ['#ffffff', '#17273d', '#5f86b0'], motion, still: false });"
      "const first = effects.runningEffect('backdrop'); await probe.frames(); await probe.frames();"
      "const clock = first.clock;"
      "effects.startEffect('backdrop', place, 'snow', { colors: ['#ff0000', '#000000', '#0000ff'], motion, still: false });"
      "const again = effects.runningEffect('backdrop');"
      "const kept = { same: again === first, canvas: again.canvas === first.canvas, clockKept: again.clock >= clock && clock > 40,"
      "               colors: again.colors[0], dirty: again.dirty, children: place.querySelectorAll('canvas').length };"
      "effects.startEffect('backdrop', place, 'rain', { colors: ['#ffffff', '#17273d', '#5f86b0'], motion, still: false });"
      "const rain = effects.runningEffect('backdrop'); await probe.frames();"
      "effects.startEffect('backdrop', place, 'grid', { colors: ['#ffffff', '#17273d', '#5f86b0'], motion, still: false });"
      "const grid = effects.runningEffect('backdrop');"
      "const switched = { oldGone: !rain.canvas.isConnected, lost: rain.gl.isContextLost(), fresh: grid.canvas !== rain.canvas,"
      "                   clock: grid.clock, children: place.querySelectorAll('canvas').length };"
      // A redrawn place gets the same canvas moved into its new element.
      "const moved = document.createElement('div'); document.body.append(moved);"
      "effects.startEffect('backdrop', moved, 'grid', { colors: ['#ffffff', '#17273d', '#5f86b0'], motion, still: false });"
      "const movedSame = grid.canvas.parentNode === moved && effects.runningEffect('backdrop') === grid;"
      "effects.stopEffect('backdrop'); moved.remove();"
      "return { kept, switched, movedSame, stopped: effects.runningEffect('backdrop') === null && !grid.canvas.isConnected };");
  // The new first colour #ff0000 arrives as [1,0,0], so channels are held as 0 to 1 rather than 0
  // to 255. `dirty` is still true because no frame has run since the update. One canvas means that
  // the update did not add a second one.
  EXPECT_EQ(seen["kept"], json::parse(R"({"same":true,"canvas":true,"clockKept":true,"colors":[1,0,0],"dirty":true,"children":1})"))
      << seen.dump();
  // The replaced effect's canvas leaves the page and its context is lost at once, which matters
  // because browsers allow only a limited number of live WebGL contexts. The clock is exactly 40
  // since a new effect starts there and no frame has run yet; that is also why the check above
  // asks for a clock over 40.
  EXPECT_EQ(seen["switched"], json::parse(R"({"oldGone":true,"lost":true,"fresh":true,"clock":40,"children":1})"))
      << seen.dump();
  // Only the parent element differs in this start, so the effect object stays the same and its
  // canvas is carried over into the new element.
  EXPECT_EQ(seen["movedSame"], true);
  // After stopEffect the place has no running effect, which runningEffect reports as null.
  EXPECT_EQ(seen["stopped"], true);
}

// A replaced effect, and a stopped one, must not go on turning its frame loop
// beside the one that took its place: each would cost the page a share of
// every frame from then on.
TEST_F(LooksTest, AReplacedOrStoppedEffectTurnsNoMoreFramesOfItsOwn) {
  // `turns` swaps the effect's `frame` field for an accessor that counts each store, and returns a
  // function that reads the count. It holds on to the effect itself, so counting goes on after the
  // effect has been replaced. `replacedAt` and `stoppedAt` are read after the switch and the stop,
  // so a store made by the switch or stop itself does not count as a turn.
  const auto seen = page(
      "const { effects } = probe; const place = document.getElementById('backdrop');"
      "const motion = { speed: 100, size: 100, strength: 100 }; const colors = ['#ffffff', '#17273d', '#5f86b0'];"
      // Every turn of an effect's loop stores the handle of its next frame.
      "const turns = (effect) => { let count = 0; let frame = effect.frame;"
      "  Object.defineProperty(effect, 'frame', { get: () => frame, set: (next) => { frame = next; count += 1; } });"
      "  return () => count; };"
      "effects.startEffect('backdrop', place, 'rain', { colors, motion, still: false });"
      "const rain = turns(effects.runningEffect('backdrop')); await probe.frames(); const rainRan = rain();"
      "effects.startEffect('backdrop', place, 'grid', { colors, motion, still: false });"
      "const replacedAt = rain(); const grid = turns(effects.runningEffect('backdrop'));"
      "for (let i = 0; i < 5; i += 1) await probe.frames();"
      "const afterReplacing = rain() - replacedAt; const gridRan = grid();"
      "effects.stopEffect('backdrop'); const stoppedAt = grid();"
      "for (let i = 0; i < 5; i += 1) await probe.frames();"
      "return { rainRan: rainRan > 0, afterReplacing, gridRan: gridRan > 0, afterStopping: grid() - stoppedAt };");
  // The two `Ran` flags show that the counters do see a running loop; without them a zero could
  // also come from a counter that never worked.
  EXPECT_EQ(seen, json::parse(R"({"rainRan":true,"afterReplacing":0,"gridRan":true,"afterStopping":0})"))
      << seen.dump();
}

// With motion off an effect draws only when something asks for it. The counts come from the one
// `window.draws` counter, which is not set back between the steps, so each number includes the
// ones before it.
TEST_F(LooksTest, WithMotionOffOneFrameIsDrawnAfterAStartAndOneAfterAResize) {
  // The setting is changed in the page's state before the look is shown, so the effect is already
  // still when it first starts.
  page("probe.state.state.settings.motion = false; return null;");
  // This first start may draw before a counter is in place, which is why the next script stops the
  // effect and starts it again.
  show("{ background: 'effect', effect: 'aurora' }");
  // The effect starts anew, and its draws are counted before its first frame.
  const auto counts = page("probe.effects.stopEffect('backdrop'); probe.render.render();" + kCountDraws +
                      "for (let i = 0; i < 8; i++) await probe.frames(); const afterStart = window.draws;"
                      "probe.render.render(); for (let i = 0; i < 4; i++) await probe.frames(); const afterRedraw = window.draws;"
                      "window.dispatchEvent(new Event('resize')); for (let i = 0; i < 8; i++) await probe.frames();"
                      "return { afterStart, afterRedraw, afterResize: window.draws, speed: effect.speed };");
  // The count is 1 after the start and stays there for eight waits. Rendering the page again asks
  // for one more draw, which makes 2, and the resize event another, which makes 3. A speed of 0 is
  // how motion off reaches the effect.
  EXPECT_EQ(counts, json::parse(R"({"afterStart":1,"afterRedraw":2,"afterResize":3,"speed":0})")) << counts.dump();
  // With motion on the same effect keeps drawing.
  page("probe.state.state.settings.motion = true; probe.render.render(); return null;");
  // A lower limit instead of an exact count, because how many draws fall into eight waits depends
  // on the timing of the frames.
  EXPECT_GE(page(kCountDraws + "for (let i = 0; i < 8; i++) await probe.frames(); return window.draws;").get<int>(), 4);
}

// The two halves check different ends: a hidden place only pauses its effect, while a place that
// is gone from the page ends it.
TEST_F(LooksTest, ACanvasOfNoSizeDrawsNothingAndAGonePlaceStopsItsEffect) {
  show("{ background: 'effect', effect: 'embers' }");
  // display: none leaves the canvas without a size. The counter is bound to this effect's own
  // context, so draws after the backdrop is shown again prove that the same effect went on, with
  // no new start and no new render.
  const auto hidden = page(kCountDraws +
                      "document.getElementById('backdrop').style.display = 'none';"
                      "for (let i = 0; i < 6; i++) await probe.frames(); const none = window.draws;"
                      "document.getElementById('backdrop').style.display = '';"
                      "for (let i = 0; i < 6; i++) await probe.frames(); return { none, shown: window.draws > 0 };");
  EXPECT_EQ(hidden, json::parse(R"({"none":0,"shown":true})")) << hidden.dump();
  // The look tab's preview runs an effect of its own, stopped when the tab closes.
  const auto places = page(
      "const { state } = probe.state; state.route = { view: 'instance', id: 'one', tab: 'look' }; probe.render.render();"
      "await probe.frames(); const stage = probe.effects.runningEffect('stage');"
      "const open = { stage: stage !== null, inStage: stage?.canvas.parentNode?.id,"
      "               backdrop: probe.effects.runningEffect('backdrop')?.canvas.parentNode?.id };"
      "state.route = { view: 'home', id: null, tab: null }; probe.render.render();"
      "return { open, closed: probe.effects.runningEffect('stage') === null, canvasGone: !stage?.canvas.isConnected };");
  // Backdrop and stage each hold their own effect in their own element. `stage` is kept in the
  // script so that its canvas can still be examined after the tab has closed. No frame is awaited
  // between the render and the check, so the effect is gone by the time render() returns.
  EXPECT_EQ(places, json::parse(R"({"open":{"stage":true,"inStage":"stage","backdrop":"backdrop"},"closed":true,"canvasGone":true})"))
      << places.dump();
}

TEST_F(LooksTest, ThePageTakesTheLookOfTheOnlyInstanceOnScreen) {
  // A single colour is given on purpose: a gradient needs two stops, so the page has to supply the
  // second.
  show("{ background: 'gradient', colors: ['#ff0000'], angle: 150, accent: '#ffffff', shade: 0, blur: 0 }");
  const auto one = page(
      "const root = document.documentElement.style, backdrop = document.getElementById('backdrop');"
      "return { accent: root.getPropertyValue('--accent'), onAccent: root.getPropertyValue('--on-accent'),"
      "         shade: root.getPropertyValue('--shade'), blur: root.getPropertyValue('--blur'),"
      "         themed: document.body.classList.contains('themed'), plain: backdrop.dataset.plain,"
      "         painted: backdrop.style.backgroundImage };");
  // The missing second stop becomes #0e0f11, and the same dark tone is chosen for text on the
  // white accent. A shade of 0 is still written as "0%", whereas a blur of 0 leaves its property
  // unset. `painted` is the browser's own spelling of the gradient, hence rgb(14, 15, 17) in place
  // of the hex form.
  EXPECT_EQ(one, json::parse(R"x({"accent":"#ffffff","onAccent":"#0e0f11","shade":"0%","blur":"","themed":true,
      "plain":"linear-gradient(150deg, #ff0000, #0e0f11)","painted":"linear-gradient(150deg, rgb(255, 0, 0), rgb(14, 15, 17))"})x"))
      << one.dump();
  // Two instances on the home view: nobody's look.
  show("{ background: 'effect', effect: 'rays', blur: 6 }");
  // A JSON null compares equal to nullptr, so this checks that an effect is running now. Without
  // it, the null expected further down would not show that the effect was taken away.
  EXPECT_NE(page("return probe.effects.runningEffect('backdrop')"), nullptr);
  const auto none = page(
      "const { state } = probe.state; state.instances = await probe.api.api.instances();"
      "state.instances[0].theme.background = 'effect'; probe.render.render();"
      "const root = document.documentElement.style, backdrop = document.getElementById('backdrop');"
      "return { visible: state.instances.length, props: ['--accent', '--on-accent', '--shade', '--blur'].map(p => root.getPropertyValue(p)).join(''),"
      "         themed: document.body.classList.contains('themed'), effect: probe.effects.runningEffect('backdrop'),"
      "         children: backdrop.childElementCount, plain: backdrop.style.background };");
  // The first instance does ask for an effect, yet with two on screen nothing of it is applied:
  // the four properties join to an empty string, and the backdrop loses its canvas, its class and
  // its paint.
  EXPECT_EQ(none, json::parse(R"({"visible":2,"props":"","themed":false,"effect":null,"children":0,"plain":""})")) << none.dump();
}

TEST_F(LooksTest, AnUnchangedPictureIsNeverTouchedAndAPictureNeedsAFile) {
  // SetUp has set all image names to null, so this look asks for a picture background without
  // naming a picture.
  show("{ background: 'image' }");
  // With no file name the page stays as it is without a look: no `themed` class and no element in
  // the backdrop.
  EXPECT_EQ(page("return { themed: document.body.classList.contains('themed'),"
                 " children: document.getElementById('backdrop').childElementCount }"),
            json::parse(R"({"themed":false,"children":0})"));
  // The banner file serves as the background here because it is the one picture that the suite has
  // put on disk.
  show("{ background: 'image', images: { background: 'banner.png', banner: null, logo: null, icon: null } }");
  // The element and its style text are remembered before a second render of the same look.
  // Comparing both shows that the picture was neither rebuilt nor restyled. The zoom is then
  // changed in the state to show that a real change is written onto the same element.
  const auto kept = page(
      "const picture = () => document.querySelector('#backdrop > i'); const first = picture(); first.marked = true;"
      "const style = first.getAttribute('style'); probe.render.render();"
      "const same = picture() === first && picture().getAttribute('style') === style;"
      "probe.state.state.instances[0].theme.picture.zoom = 150; probe.render.render();"
      "return { themed: document.body.classList.contains('themed'), same, zoomed: picture().style.transform,"
      "         still: picture() === first };");
  // A zoom of 150 is a percentage and becomes scale(1.5). `still` says that the element survived
  // this change as well.
  EXPECT_EQ(kept, json::parse(R"x({"themed":true,"same":true,"zoomed":"scale(1.5)","still":true})x")) << kept.dump();
}

// Drives the look tab through the page's own actions, with the calls to the program stubbed. The
// stubs answer at once and record their arguments, which is what `probe.called` returns.
TEST_F(LooksTest, LookTabChoicesPresetsAndPictures) {
  // The look tab has to be the open one, since the script below reads its sliders and preset
  // buttons from the page.
  show("{ background: 'effect', effect: 'snow', images: { background: null, banner: 'banner.png', logo: null, icon: null } }",
       "{ view: 'instance', id: 'one', tab: 'look' }");
  // The zoom starts at 40 with the fit `contain`, which allows a picture smaller than its box. The
  // actions run one after the other on the same theme, so each result carries over into the next
  // step. Title, banner and images are compared as JSON text, because the preset must leave them
  // alone whether or not it replaces the objects.
  const auto chosen = page(
      "const { state } = probe.state; const theme = state.instances[0].theme; const { actions } = probe.actions;"
      "probe.stub({ saveTheme: { answer: null }, pushLook: { answer: null }, pickThemeImage: { answer: false },"
      "             instances: { answer: state.instances }, albums: { answer: [] } });"
      "theme.banner.frame.zoom = 40; theme.banner.frame.fit = 'contain';"
      "await actions['set-look']({ id: 'banner.frame.fit', kind: 'tile' }); const tile = theme.banner.frame.zoom;"
      "await actions['set-look']({ id: 'banner.frame.fit', kind: 'cover' }); const cover = theme.banner.frame.zoom;"
      "const least = document.querySelector('[data-input=look][data-id=\"banner.frame.zoom\"]').min;"
      "theme.title.font = 'mono'; const before = JSON.stringify([theme.title, theme.banner, theme.images]);"
      "await actions.preset({ index: '11' });"
      "const gradient = { background: theme.background, effect: theme.effect, colors: theme.colors,"
      "  kept: JSON.stringify([theme.title, theme.banner, theme.images]) === before };"
      "await actions['theme-image']({ slot: 'banner' });"
      "return { tile, cover, least, gradient, picked: probe.called('pickThemeImage'),"
      "         reloaded: probe.called('instances').length, pushed: probe.called('pushLook').length,"
      "         presets: document.querySelectorAll('.presets button').length };");
  // `tile` keeps the zoom of 40, but `cover` raises it to 100, since a smaller picture would no
  // longer fill the banner, and the slider's minimum follows. Index 11 is the last of the 12
  // presets, counted from 0. It sets background and colours and leaves the effect name `snow` in
  // place. The picker's answer of false means that nothing was chosen, so nothing is reloaded.
  EXPECT_EQ(chosen, json::parse(R"({"tile":40,"cover":100,"least":"100",
      "gradient":{"background":"gradient","effect":"snow","colors":["#252a33","#0e0f11"],"kept":true},
      "picked":[["one","banner"]],"reloaded":0,"pushed":0,"presets":12})"))
      << chosen.dump();
  // A chosen picture reloads the instances and pushes a published look, without a save of its own.
  const auto changed = page(
      "const { state } = probe.state; state.instances[0].publication = { id: 'p' };"
      "probe.stub({ pickThemeImage: { answer: state.instances[0] } }); probe.calls = [];"
      "await probe.actions.actions['theme-image']({ slot: 'icon' });"
      "return { reloaded: probe.called('instances').length, saves: probe.called('saveTheme').length,"
      "         pending: probe.called('pushLook').length };");
  // The instance now has a publication and the recorded calls were cleared, so these counts belong
  // to this action alone. `pending` is the number of pushes already made when the action returns,
  // which is none because the push comes later.
  EXPECT_EQ(changed, json::parse(R"({"reloaded":1,"saves":0,"pending":0})")) << changed.dump();
  // Waits past the delay of the push and then expects exactly one call, for instance "one".
  EXPECT_EQ(page("await new Promise(r => setTimeout(r, 1600)); return probe.called('pushLook')"), json::parse(R"([["one"]])"));
}

// Follows one drag and one wheel step through all the places that show the banner's frame: the
// theme, the sliders with their texts, the picture's style and finally the save.
TEST_F(LooksTest, TheBannerFollowsThePointerAndZoomsWithTheWheel) {
  // The frame starts in the middle at a zoom of 200, so there is room to move both ways on each
  // axis.
  show("{ background: 'gradient', images: { background: null, banner: 'banner.png', logo: null, icon: null },"
       "  banner: { frame: { fit: 'cover', x: 50, y: 50, zoom: 200 }, height: 220, shade: 60 } }",
       "{ view: 'instance', id: 'one', tab: 'look' }");
  // The drag is begun by calling dragBanner with a plain object in place of a pointer event. The
  // moves are sent to the window, since a pointer 2000 px away has left the banner. `frame` is the
  // theme's own object, so reading it again after the wheel event gives the new zoom.
  const auto moved = page(
      "probe.stub({ saveTheme: { answer: null } });"
      "const head = document.querySelector('.instance-head.movable'); const box = head.querySelector('.banner').getBoundingClientRect();"
      "const at = (type, x, y, target = head) => target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y }));"
      "const x0 = box.left + box.width / 2, y0 = box.top + box.height / 2;"
      "await probe.look.dragBanner({ button: 0, target: head, clientX: x0, clientY: y0 });"
      "at('pointermove', x0 - 2000, y0 + 2000, window); at('pointerup', x0 - 2000, y0 + 2000, window);"
      "const frame = probe.state.state.instances[0].theme.banner.frame;"
      "const slider = document.querySelector('[data-input=look][data-id=\"banner.frame.x\"]');"
      "const dragged = { x: frame.x, y: frame.y, slider: slider.value, output: slider.nextElementSibling.textContent,"
      "  style: head.querySelector('.banner i').style.backgroundPosition };"
      "head.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, deltaY: -100 }));"
      "const zoomed = { zoom: frame.zoom, slider: document.querySelector('[data-input=look][data-id=\"banner.frame.zoom\"]').value,"
      "  transform: head.querySelector('.banner i').style.transform };"
      "await new Promise(r => setTimeout(r, 300));"
      "return { dragged, zoomed, saved: probe.called('saveTheme').map(([id, theme]) => [id, theme.banner.frame.x, theme.banner.frame.zoom]) };");
  // Pulling the picture far to the left ends at x = 100 and far down at y = 0, the two ends of the
  // range. One wheel step with a negative deltaY takes the zoom from 200 to 208. Both gestures end
  // up in a single save, which is seen only after the wait of 300 ms and carries the final values
  // of each.
  EXPECT_EQ(moved, json::parse(R"x({"dragged":{"x":100,"y":0,"slider":"100","output":"100%","style":"100% 0%"},
      "zoomed":{"zoom":208,"slider":"208","transform":"scale(2.08)"},"saved":[["one",100,208]]})x"))
      << moved.dump();
  save_screenshot(*session_, "look-banner");
}

TEST_F(LooksTest, ScreenshotOfTheLookTabWithAnEffect) {
  show("{ background: 'effect', effect: 'aurora', colors: ['#2fd6a0', '#0c1a38', '#4a6dff'], accent: '#8ff0cf',"
       "  images: { background: null, banner: 'banner.png', logo: null, icon: null }, logo: 'glow' }",
       "{ view: 'instance', id: 'one', tab: 'look' }");
  // Gives the effect a few frames so that the screenshot shows a drawn pattern and not an empty
  // canvas.
  page("for (let i = 0; i < 6; i++) await probe.frames(); return null;");
  const auto png = save_screenshot(*session_, "look-tab-aurora");
  // The size is a rough sign that the picture has content, because a blank page compresses to a
  // very small PNG.
  EXPECT_GT(png.size(), 10000u);
  // Further down, the panels under the sticky preview.
  page("document.getElementById('view').scrollTo(0, 700); for (let i = 0; i < 4; i++) await probe.frames(); return null;");
  // The same limit applies to the second picture, taken after scrolling 700 px down and a few
  // frames for the page to settle.
  EXPECT_GT(save_screenshot(*session_, "look-tab-panels").size(), 10000u);
}

TEST_F(LooksTest, AFrameAfterALongPauseMovesTheClockByATenthOfASecondAtMost) {
  // Moving `last` back by 60 seconds stands in for a long pause: uncapped, the next frame would
  // add 60 × 2 = 120 to the clock. The step is rounded to three decimals so that floating-point
  // noise cannot push it just below the limit of 0.2.
  const auto steps = page(
      "const { effects } = probe; const place = document.getElementById('backdrop');"
      "effects.startEffect('backdrop', place, 'bokeh', { colors: ['#ff8fb0', '#1a0f22', '#8f7bff'],"
      "                    motion: { speed: 200, size: 100, strength: 100 }, still: false });"
      "const effect = effects.runningEffect('backdrop'); await probe.frames();"
      "const before = effect.clock; effect.last = performance.now() - 60000;"
      "await new Promise(r => requestAnimationFrame(r)); await new Promise(r => requestAnimationFrame(r));"
      "const step = effect.clock - before; effects.stopEffect('backdrop');"
      "return { step: Math.round(step * 1000) / 1000, speed: effect.speed };");
  // Speed 2: at most 0.1 s × 2 for the paused frame, and a frame or two of motion besides.
  EXPECT_EQ(steps["speed"], 2);
  // The paused frame must still count for its full capped share, 0.1 s × speed 2 = 0.2.
  EXPECT_GE(steps["step"].get<double>(), 0.2) << steps.dump();
  // Allows two more frames of at most 0.1 s × 2 each, so the upper limit is 0.2 + 0.4 = 0.6, far
  // below the 120 of an uncapped pause.
  EXPECT_LE(steps["step"].get<double>(), 0.2 + 2 * 0.1 * 2) << steps.dump();
}

// Plate and outline draw their own colours over the look's title colour: the
// text on the accent plate, and hollow letters edged in the accent. Read on
// the home hero, the instance head and the look tab's own style choices.
TEST_F(LooksTest, PlateAndOutlineTitlesDrawTheirOwnColoursWhereverTheyShow) {
  // The title colour #ff4040 differs from the accent used below, so a style that wrongly took the
  // title's colour would show up. The object is complete because show() replaces `title` as a
  // whole.
  const std::string title =
      "title: { font: 'display', align: 'left', color: '#ff4040', size: 100, spacing: 10, uppercase: false }";
  // `seen` answers null when the element is missing, so the comparison fails with a readable value
  // and the script does not throw. A stroke width of 0 is reported as no stroke, whatever stroke
  // colour the browser computes.
  const std::string read =
      "const seen = (place) => { const e = document.querySelector(place); if (!e) return null;"
      "  const s = getComputedStyle(e); return { color: s.color, plate: s.backgroundColor,"
      "  stroke: parseFloat(s.webkitTextStrokeWidth) > 0 ? s.webkitTextStrokeColor : null }; };";
  // The accent #a9bdff is rgb(169, 189, 255) and fills the plate; the text on it takes the dark
  // tone rgb(14, 15, 17).
  const json plate =
      json::parse(R"x({"color":"rgb(14, 15, 17)","plate":"rgb(169, 189, 255)","stroke":null})x");
  // Hollow letters have a fully transparent fill and no plate, so the accent appears only in the
  // stroke.
  const json outline = json::parse(
      R"x({"color":"rgba(0, 0, 0, 0)","plate":"rgba(0, 0, 0, 0)","stroke":"rgb(169, 189, 255)"})x");
  // Each style is a std::string, not a character pointer, so that == compares the text and + joins
  // it into the script.
  for (const std::string style : {"plate", "outline"}) {
    SCOPED_TRACE(style);
    const json& expected = style == "plate" ? plate : outline;
    show("{ logo: '" + style + "', accent: '#a9bdff', " + title + " }");
    EXPECT_EQ(page(read + "return seen('.hero .logo');"), expected);
    save_screenshot(*session_, "title-" + style + "-home");
    // The content tab is used here so that the head read next is the instance view's own and not
    // the one in the look tab's preview.
    show("{ logo: '" + style + "', accent: '#a9bdff', " + title + " }",
         "{ view: 'instance', id: 'one', tab: 'content' }");
    EXPECT_EQ(page(read + "return seen('.instance-head .logo');"), expected);
    save_screenshot(*session_, "title-" + style + "-instance");
  }
  // The look tab's buttons draw each style in the page's accent.
  show("{ logo: 'plain', accent: '#a9bdff', " + title + " }", "{ view: 'instance', id: 'one', tab: 'look' }");
  // The look itself is `plain` at this point, so the plate seen on this button comes from the
  // button's own style choice.
  EXPECT_EQ(page(read + "return seen('.logos [data-kind=plate] .logo');"), plate);
  EXPECT_EQ(page(read + "return seen('.logos [data-kind=outline] .logo');"), outline);
  // The plain title keeps the look's own colour.
  EXPECT_EQ(page(read + "return seen('.stage .instance-head .logo').color;"), "rgb(255, 64, 64)");
  // Brings the style choices into the window, as the screenshot below is meant to show them.
  page("document.querySelector('.logos').scrollIntoView({ block: 'center' }); return null;");
  save_screenshot(*session_, "title-styles-look-tab");
}

// The preview stage shows the instance view's own head: the details line and
// the play area under the title, and the name even while the look is not whole.
TEST_F(LooksTest, TheLookTabPreviewsTheInstanceHeadWithItsNameForALookNotYetWhole) {
  // Opens the content tab first, because the text of the real head is the standard that the
  // preview is compared with.
  show("{ images: { background: null, banner: 'banner.png', logo: null, icon: null } }",
       "{ view: 'instance', id: 'one', tab: 'content' }");
  // innerText leaves out text that is not rendered, so equal texts mean that both heads show the
  // same words. `visible` also asks for a width and height above 0, as an element can be present
  // without taking up room. The second half replaces the whole theme with one that has only
  // `images`, leaving out title, banner and motion.
  const auto seen = page(
      "const { state } = probe.state; const shown = document.querySelector('.instance-head').innerText;"
      "state.route = { view: 'instance', id: 'one', tab: 'look' }; probe.render.render();"
      "const visible = (head, place) => { const e = head?.querySelector(place); if (!e) return false;"
      "  const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; };"
      "const heads = () => document.querySelectorAll('.instance-head');"
      "let head = document.querySelector('.stage-window .instance-head');"
      "const whole = { heads: heads().length, same: head?.innerText === shown, details: visible(head, "
      "'.details'),"
      "  play: visible(head, '.play .button'), rename: visible(head, '.edit-name'), movable: "
      "head?.classList.contains('movable') };"
      "state.instances[0].theme = { images: { background: null, banner: null, logo: null, icon: null } }; "
      "probe.render.render();"
      "head = document.querySelector('.stage-window .instance-head');"
      "const partial = { heads: heads().length, title: head?.querySelector('h1')?.textContent ?? null, "
      "details: visible(head, '.details'),"
      "  panels: document.querySelectorAll('.look .panel').length, errors: probe.toasts().filter(t => "
      "t.error).length };"
      "return { whole, partial };");
  // One head in the document means that the look tab shows the head in its stage and no second
  // one. For the partial look the instance's name still stands in the title, the three panels are
  // built and no error toast appears.
  EXPECT_EQ(
      seen,
      json::parse(R"({"whole":{"heads":1,"same":true,"details":true,"play":true,"rename":true,"movable":true},
      "partial":{"heads":1,"title":"First","details":true,"panels":3,"errors":0}})"))
      << seen.dump();
  save_screenshot(*session_, "look-preview-partial");
}

// Numbers of a look beyond their controls' ranges (a hand-edited file) are
// drawn at the range's end: the title stays inside the window.
TEST_F(LooksTest, NumbersOutOfRangeAreDrawnAtTheirRangesEnd) {
  // Every number is far above its control's range. The look tab is opened because it shows the
  // drawn result in the stage and the sliders' texts side by side.
  show(
      "{ images: { background: null, banner: 'banner.png', logo: null, icon: null }, background: 'effect', "
      "effect: 'snow',"
      "  motion: { speed: 65535, size: 65535, strength: 65535 }, blur: 65535, shade: 65535,"
      "  banner: { frame: { fit: 'cover', x: 65535, y: 65535, zoom: 65535 }, height: 65535, shade: 65535 },"
      "  title: { font: 'display', align: 'left', color: null, size: 65535, spacing: 65535, uppercase: false "
      "} }",
      "{ view: 'instance', id: 'one', tab: 'look' }");
  // Reads each value where it takes effect: the stage effect's fields, the computed style of the
  // head and the root's blur property. The sliders are judged by the text beside them. `sideways`
  // is the width by which the view's content overflows, so 0 means that nothing sticks out.
  const auto seen = page(
      "await probe.frames(); const view = document.getElementById('view'); const effect = "
      "probe.effects.runningEffect('stage');"
      "const slider = (id) => "
      "document.querySelector(`[data-input=look][data-id=\"${id}\"]`).nextElementSibling.textContent;"
      "return { sideways: view.scrollWidth - view.clientWidth, tall: view.scrollHeight < 20000,"
      "  size: getComputedStyle(document.querySelector('.stage "
      ".instance-head')).getPropertyValue('--title-size').trim(),"
      "  height: getComputedStyle(document.querySelector('.stage .instance-head')).minHeight,"
      "  blur: document.documentElement.style.getPropertyValue('--blur'), motion: [effect.speed, "
      "effect.zoom, effect.power],"
      "  sliders: ['title.size', 'title.spacing', 'banner.height', 'banner.frame.zoom', "
      "'motion.speed'].map(slider) };");
  // Percentages reach the drawing as factors: the title's limit of 200% is a size of 2, and the
  // speed's limit of 300% is 3. Each control has its own limit, so the strength stops at 2 while
  // speed and size go up to 3.
  EXPECT_EQ(seen, json::parse(
                      R"({"sideways":0,"tall":true,"size":"2","height":"420px","blur":"40px","motion":[3,3,2],
      "sliders":["200%","50","420 px","400%","300%"]})"))
      << seen.dump();
}

// A glowing title cut after its third line keeps its glow past its box,
// where a shadow of the letters would end at the cut.
TEST_F(LooksTest, AGlowingTitleCutAfterThreeLinesStillGlowsBelowItsBox) {
  // The strongly red accent lets the glow be told from the background by the red channel alone.
  show("{ logo: 'glow', accent: '#ff3030' }");
  // The name is long enough to run past three lines. It is changed only in the page's state, so
  // the next SetUp brings the old name back. The answer holds the title's left and bottom edges
  // and the hero's right and top edges, rounded to whole pixels.
  const auto box = page(
      "const one = probe.state.state.instances[0];"
      "one.name = 'The Long Voyage of the Imported Modpack Whose Creator Never Heard of a Short Name At All!!';"
      "probe.render.render(); await probe.frames(); const r = document.querySelector('.hero .logo').getBoundingClientRect();"
      "const hero = document.querySelector('.hero').getBoundingClientRect();"
      "return [r.left, r.bottom, hero.right, hero.top].map(Math.round);");
  // Taken right after the edges were measured, with no render in between, so the positions still
  // fit the picture. They are used as pixel positions directly, which needs one picture pixel for
  // each CSS pixel.
  const std::string png = save_screenshot(*session_, "title-glow-cut");
  // A point 6 px below the title's box and 60 px in from its left edge, where only light that
  // passes the cut can fall.
  const auto glow = pixel_at(png, box[0].get<int>() + 60, box[1].get<int>() + 6);
  // The hero's upper right corner, 20 px in from both edges, serves as the background without
  // glow.
  const auto ground = pixel_at(png, box[2].get<int>() - 20, box[3].get<int>() + 20);
  // Compares the red channel only and asks for more than 8 levels of difference, so that slight
  // unevenness of the background does not count as glow.
  EXPECT_GT(glow[0], ground[0] + 8) << glow[0] << " " << ground[0];
}
