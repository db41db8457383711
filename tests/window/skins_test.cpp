// The skins page in the real window: skin pictures unpacked and drawn flat,
// the 3D view on the software renderer, the page's states through a stub
// bridge, and a page without WebGL.
#include <gtest/gtest.h>

#include "tests/window/page_fixture.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

// Pictures made in the page: a skin whose front faces each have a colour of
// their own, a 64 × 32 skin whose every pixel tells where it came from, and
// a cape. `kit.pixel` reads one pixel of a canvas or a picture address.
const std::string kKit = R"js(
window.kit = {
  png(width, height, paint) {
    const canvas = document.createElement('canvas'); canvas.width = width; canvas.height = height;
    paint(canvas.getContext('2d')); return canvas.toDataURL('image/png');
  },
  fill(g, colour, x, y, w, h) { g.fillStyle = colour; g.fillRect(x, y, w, h); },
  skin() {
    return kit.png(64, 64, (g) => {
      kit.fill(g, '#ff0000', 8, 8, 8, 8); kit.fill(g, '#00ff00', 20, 20, 8, 12); kit.fill(g, '#0000ff', 44, 20, 4, 12);
      kit.fill(g, '#ffff00', 36, 52, 4, 12); kit.fill(g, '#00ffff', 4, 20, 4, 12); kit.fill(g, '#ff00ff', 20, 52, 4, 12);
      kit.fill(g, '#ffffff', 40, 8, 1, 1);
      kit.fill(g, '#808080', 0, 0, 8, 8); kit.fill(g, '#404040', 24, 8, 8, 8);
    });
  },
  old() {
    return kit.png(64, 32, (g) => {
      for (let x = 0; x < 64; x++) for (let y = 0; y < 32; y++) kit.fill(g, `rgb(${x * 4}, ${y * 8}, 77)`, x, y, 1, 1);
    });
  },
  cape() { return kit.png(64, 32, (g) => { kit.fill(g, '#3050c0', 0, 0, 64, 32); kit.fill(g, '#e0c020', 1, 1, 10, 16); }); },
  async canvasOf(address) {
    const image = new Image(); image.src = address; await image.decode();
    const canvas = document.createElement('canvas'); canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;
    canvas.getContext('2d').drawImage(image, 0, 0); return canvas;
  },
  pixel: (canvas, x, y) => [...canvas.getContext('2d').getImageData(x, y, 1, 1).data],
  saved: (id, name, model = 'classic') => ({ id, name, model, image: kit.skin() }),
  accounts(active) {
    probe.state.state.accounts = { active, list: [{ id: 'a', name: 'Ann', skin: null }, { id: 'b', name: 'Bob', skin: null }] };
  },
  // The page's own facts about the skins view.
  view() {
    const q = (s) => document.querySelector(s), all = (s) => [...document.querySelectorAll(s)];
    return {
      shelf: all('[data-action=select-skin]').map((b) => b.dataset.id + (b.getAttribute('aria-pressed') === 'true' ? '*' : '')),
      chosen: q('.skin-side strong')?.textContent ?? null,
      wear: q('[data-action=wear-skin]') ? (q('[data-action=wear-skin]').disabled ? 'disabled' : 'enabled') : 'none',
      remove: all('[data-action=delete-skin]').length, model: all('[data-action=skin-model]').length,
      capes: all('[data-action=cape]').map((b) => (b.dataset.id || 'none') + (b.getAttribute('aria-pressed') === 'true' ? '*' : '') + (b.disabled ? '!' : '')),
      capeText: q('.shelves p.value')?.textContent ?? null, signIn: all('.shelves [data-action=sign-in]').length,
    };
  },
};
return true;)js";

// Texture answers by address: the two default skins and any cape.
const std::string kTextures =
    "probe.api.api.texture = async (url) => { probe.calls.push(['texture', url]);"
    "  return url.includes('/cape') ? kit.cape() : kit.skin(); };";

// Naming the class as its own template argument gives it a base class apart from the one of
// `NoWebGlTest`, so the two suites share no static state through it.
class SkinsTest : public SuitePageTest<SkinsTest> {
 protected:
  // The language is fixed to English because the tests compare shown text such as "Loading…" word
  // for word. No account or skin is stored here; the tests supply them through stubs.
  static void SetUpTestSuite() {
    start_suite([](const std::filesystem::path& data) {
      write_text(data / "settings.json", R"({"language":"en","welcomed":true})");
    });
  }

  // Each test gets the probe, then the kit, then a closet with nothing in it. The third script
  // calls `kit.accounts`, which uses `probe`, so both must be in place before it runs.
  void SetUp() override {
    SuitePageTest::SetUp();
    // An ASSERT, because without `probe` or `kit` the scripts that follow could only throw and
    // would hide the real cause.
    ASSERT_EQ(page(looks_probe_script()), true);
    ASSERT_EQ(page(kKit), true);
    // Clears what the test before left: both accounts are listed but none is active, and the
    // wardrobe belongs to nobody. `Object.assign` changes the existing skins object instead of
    // replacing it, so code that holds a reference to it sees the reset. The route goes home, and
    // a test opens the skins page itself once its stubs are set.
    page("const { state } = probe.state; kit.accounts(null);"
         "Object.assign(state.skins, { list: [], classics: [], current: null, cape: null, selected: 'current', busy: false });"
         "state.wardrobe = { id: null, capes: null }; state.route = { view: 'home', id: null, tab: null };"
         "probe.render.render(); return null;");
  }
};

}  // namespace

// The 64 × 32 layout has only right limbs, while the 64 × 64 one has room for the left ones in its
// lower half. The source gives each pixel a colour made from its own coordinates, red x * 4 and
// green y * 8, so a strip that lands in the wrong place or is not flipped shows up as a wrong
// colour.
TEST_F(SkinsTest, AnOldSkinGetsItsLeftLimbsMirroredFromTheRightOnes) {
  // Each row is x, y, shift, width and height of one face of the right leg or arm. Column i goes
  // to x + shift + w - 1 - i, 32 rows lower: in [0, 20, 24, 4, 12] the pixel (0, 20) lands on (27,
  // 52) and (3, 20) on (24, 52). The shifts 24 and 8 also swap the two side faces of the leg, as a
  // mirrored limb needs.
  const auto result = page(R"js(
    const canvas = await probe.closet.unpack(kit.old());
    const source = await kit.canvasOf(kit.old());
    const rows = [[4, 16, 16, 4, 4], [8, 16, 16, 4, 4], [0, 20, 24, 4, 12], [4, 20, 16, 4, 12], [8, 20, 8, 4, 12],
      [12, 20, 16, 4, 12], [44, 16, -8, 4, 4], [48, 16, -8, 4, 4], [40, 20, 0, 4, 12], [44, 20, -8, 4, 12],
      [48, 20, -16, 4, 12], [52, 20, -8, 4, 12]];
    let wrong = 0, checked = 0;
    for (const [x, y, shift, w, h] of rows) for (let i = 0; i < w; i++) for (let j = 0; j < h; j++) {
      checked += 1;
      const from = kit.pixel(source, x + i, y + j), to = kit.pixel(canvas, x + shift + w - 1 - i, y + 32 + j);
      if (from.join() !== to.join()) wrong += 1;
    }
    return { size: [canvas.width, canvas.height], checked, wrong, top: kit.pixel(canvas, 10, 5),
             overlay: kit.pixel(canvas, 2, 40), corner: kit.pixel(canvas, 60, 60) };
  )js");
  // Four faces of 4 × 4 and eight of 4 × 12 make 64 + 384 = 448 compared pixels. The sample at
  // (10, 5) keeps its colour from the old picture, 10 * 4 and 5 * 8. The two transparent samples
  // lie in parts of the new layout for which the old one has no source.
  EXPECT_EQ(result, json::parse(R"({"size":[64,64],"checked":448,"wrong":0,"top":[40,40,77,255],
      "overlay":[0,0,0,0],"corner":[0,0,0,0]})"))
      << result.dump();
}

// The front of the player fills a grid of 16 × 32 skin pixels at eight screen pixels each, which
// gives 128 × 256. `kit.skin` paints each front part in its own colour, so a sample tells which
// part was drawn: red for the face, green for the body, blue for the right arm and yellow for the
// left.
TEST_F(SkinsTest, ThumbnailsShowTheFrontOfThePlayerWithItsOverlay) {
  // `cell` reads the middle of a grid cell, so `cell(5, 1)` is the pixel (44, 12). `edge` reads
  // (32, 7) instead, the lower left corner of the one white hat pixel, which covers x 32 to 39 and
  // y 0 to 7. If the picture were smoothed when enlarged, the colour there would mix with its
  // neighbours.
  const auto result = page(R"js(
    const skin = await probe.closet.unpack(kit.skin());
    const out = {};
    for (const model of ['classic', 'slim']) {
      const thumb = await kit.canvasOf(probe.closet.thumbnail(skin, model));
      // One pixel in the middle of a grid cell of skin pixels (eight screen pixels each).
      const cell = (x, y) => kit.pixel(thumb, x * 8 + 4, y * 8 + 4).slice(0, 4).join(' ');
      out[model] = { size: [thumb.width, thumb.height], head: cell(5, 1), hat: cell(4, 0), body: cell(6, 10),
        rightArm: [cell(0, 10), cell(1, 10), cell(3, 10)], leftArm: [cell(12, 10), cell(15, 10)], rightLeg: cell(5, 25),
        leftLeg: cell(9, 25), outside: cell(0, 0), edge: kit.pixel(thumb, 32, 7).join(' ') };
    }
    return out;
  )js");
  // The right arm takes columns 0 to 3 and the left one 12 to 15, with head and body between them.
  // `hat` is white where the face beneath is red, so the overlay lies on top, and `outside`,
  // beside the head, stays transparent.
  EXPECT_EQ(result["classic"], json::parse(R"({"size":[128,256],"head":"255 0 0 255","hat":"255 255 255 255",
      "body":"0 255 0 255","rightArm":["0 0 255 255","0 0 255 255","0 0 255 255"],"leftArm":["255 255 0 255","255 255 0 255"],
      "rightLeg":"0 255 255 255","leftLeg":"255 0 255 255","outside":"0 0 0 0","edge":"255 255 255 255"})"))
      << result.dump();
  // Slim arms are three pixels wide and start one column in.
  EXPECT_EQ(result["slim"]["rightArm"], json::parse(R"(["0 0 0 0","0 0 255 255","0 0 255 255"])")) << result.dump();
  // `kit.skin` paints both arms four pixels wide, so the empty column 15 comes from the slim model
  // and not from a gap in the picture.
  EXPECT_EQ(result["slim"]["leftArm"], json::parse(R"(["255 255 0 255","0 0 0 0"])")) << "the left arm ends at column 14";
}

// Without an active account the wardrobe must not be asked for at all. Its stub has an answer
// ready, so the count of 0 shows that no call was made.
TEST_F(SkinsTest, WithoutAnAccountThePageShowsTheSavedAndDefaultSkinsAndOffersSignIn) {
  // `kTextures` replaces the bridge's `texture` function and logs the calls itself, which is how
  // the script can list the addresses. Stubs and state come before `loadCloset`, and that is
  // awaited so that `kit.view` reads the finished page.
  const auto view = page(kTextures +
                         "probe.stub({ savedSkins: { answer: [kit.saved('s1', 'Mine')] }, wardrobe: { answer: null } });"
                         // A program with a sign-in service, as a released one has.
                         "probe.state.state.loginConfigured = true;"
                         "probe.state.state.route = { view: 'skins', id: null, tab: null }; probe.render.render();"
                         "await probe.closet.loadCloset(); return { ...kit.view(), wardrobe: probe.called('wardrobe').length,"
                         "  textures: probe.calls.filter(c => c[0] === 'texture').map(c => c[1]) };");
  // In the strings of `kit.view` a star marks a pressed button and an exclamation mark a disabled
  // one. `selected` is still "current" from `SetUp`, but there is no current skin, so the choice
  // falls to Steve. For a default skin the page offers neither deleting nor a change of model,
  // hence the two zeros.
  EXPECT_EQ(view, json::parse(R"({"shelf":["s1","steve*","alex"],"chosen":"Steve","wear":"disabled","remove":0,"model":0,
      "capes":[],"capeText":"Sign in to use your skins and capes.","signIn":1,"wardrobe":0,
      "textures":["https://textures.minecraft.net/texture/31f477eb1a7beee631c2ca64d06f8f68fa93a3386d04452ab27f43acdf1b60cb",
                  "https://textures.minecraft.net/texture/46acd06e8483b176e8ea39fc12fe105eb3a2a4970f5100057e9d84d4b60bdfa7"]})"))
      << view.dump();
  // The default skins are fetched once for the life of the page.
  EXPECT_EQ(page("probe.calls = []; await probe.closet.loadCloset(); return probe.calls.filter(c => c[0] === 'texture').length"), 0);
}

// Three steps build on each other on one page: account a with a worn skin and capes, a switch to b
// while its wardrobe is on the way, and an answer for b that comes when a is active again. They
// cannot be reordered, since each starts from the state the one before left.
TEST_F(SkinsTest, TheWornSkinAndCapesOfTheAccountAndNeverThoseOfTheOneBefore) {
  // The `instanceof` check shows that the active cape has become a loaded picture and is not just
  // an address.
  const auto worn = page(kTextures +
                         "kit.accounts('a');"
                         "probe.stub({ savedSkins: { answer: [kit.saved('s1', 'Mine')] }, wardrobe: { answer: {"
                         "  skin: { url: 'https://textures.minecraft.net/texture/worn', model: 'slim' },"
                         "  capes: [{ id: 'c1', name: 'One', url: 'https://textures.minecraft.net/texture/cape1', active: true },"
                         "          { id: 'c2', name: 'Two', url: 'https://textures.minecraft.net/texture/cape2', active: false }] } } });"
                         "probe.state.state.route = { view: 'skins', id: null, tab: null }; probe.render.render();"
                         "await probe.closet.loadCloset();"
                         "return { ...kit.view(), cape: probe.state.state.skins.cape instanceof HTMLImageElement };");
  // The worn skin stands first on the shelf and is chosen, so there is nothing to put on and the
  // wear button is missing. Both model buttons are there, because the model of the worn skin can
  // be changed. The first cape entry is the button for wearing none.
  EXPECT_EQ(worn, json::parse(R"({"shelf":["current*","s1","steve","alex"],"chosen":"Current skin","wear":"none","remove":0,
      "model":2,"capes":["none","c1*","c2"],"capeText":null,"signIn":0,"cape":true})"))
      << worn.dump();
  // Another account: its wardrobe is loading, the capes of the first are gone at once.
  const auto switched = page(
      "kit.accounts('b'); probe.stub({ wardrobe: { pending: true } });"
      "const loading = probe.closet.loadCloset(); await probe.settled(); await probe.settled();"
      "const during = kit.view();"
      "probe.pending.wardrobe.resolve({ skin: null, capes: [] }); await loading;"
      "return { during, after: kit.view(), id: probe.state.state.wardrobe.id };");
  // Read while the request for b is still pending. A cape of a shown at this moment would be
  // offered to the wrong account.
  EXPECT_EQ(switched["during"]["capes"], json::array());
  EXPECT_EQ(switched["during"]["capeText"], "Loading…");
  // "current" leaves the shelf together with the wardrobe of a, so the choice falls back to Steve
  // as it does without an account. The saved skin stays, since the stub of the first step still
  // answers.
  EXPECT_EQ(switched["during"]["shelf"], json::parse(R"(["s1","steve*","alex"])"));
  // An empty list that has arrived must read differently from one that is still loading.
  EXPECT_EQ(switched["after"]["capeText"], "Your account has no capes. Minecraft only allows the ones Mojang gives out.");
  // The id tells whose wardrobe is being held, and the next step starts from this value.
  EXPECT_EQ(switched["id"], "b");
  // An answer that comes back after the account changed is dropped.
  const auto late = page(
      "probe.stub({ wardrobe: { pending: true } }); const loading = probe.closet.loadCloset(); await probe.settled();"
      "kit.accounts('a'); probe.pending.wardrobe.resolve({ skin: null, capes: [{ id: 'cb', name: 'Bob', url: 'https://textures.minecraft.net/texture/capeb', active: true }] });"
      "await loading; probe.render.render(); return { capes: kit.view().capes, id: probe.state.state.wardrobe.id };");
  // The request starts for b, but a is active when it resolves, so the cape "cb" never reaches the
  // page. The id is still the b of the step before, which shows that the late answer was not
  // stored under a either.
  EXPECT_EQ(late, json::parse(R"({"capes":[],"id":"b"})")) << late.dump();
}

// One change of cape that succeeds and one that fails, both through the page's own `cape` action,
// with a look at the buttons during and after.
TEST_F(SkinsTest, ChangesOfTheProfileKeepThePageBusyUntilTheyEndAndAFailureClearsIt) {
  // `choosing` is not awaited before the first snapshot, because `chooseCape` stays pending until
  // the script resolves it by hand. The toast of the success is removed before the second change,
  // so the last list holds only what the failure adds.
  const auto result = page(kTextures +
                           "kit.accounts('a'); const wardrobe = { skin: null, capes: ["
                           "  { id: 'c1', name: 'One', url: 'https://textures.minecraft.net/texture/cape1', active: false }] };"
                           "probe.stub({ savedSkins: { answer: [] }, wardrobe: { answer: wardrobe }, chooseCape: { pending: true } });"
                           "probe.state.state.route = { view: 'skins', id: null, tab: null }; await probe.closet.loadCloset();"
                           "const { actions } = probe.actions;"
                           "const choosing = actions.cape({ id: 'c1' }); await probe.settled();"
                           "const busy = kit.view().capes;"
                           "probe.pending.chooseCape.resolve({ ...wardrobe, capes: [{ ...wardrobe.capes[0], active: true }] }); await choosing;"
                           "const chosen = { capes: kit.view().capes, toasts: probe.toasts() };"
                           "document.getElementById('toasts').replaceChildren();"
                           "probe.stub({ chooseCape: { reject: { code: 'network', detail: 'down' } } });"
                           "const failed = await actions.cape({ id: '' }).then(() => 'answered', (e) => e.code);"
                           "return { busy, chosen, failed, hidden: probe.called('chooseCape'), after: kit.view().capes,"
                           "         stillBusy: probe.state.state.skins.busy, toasts: probe.toasts() };");
  // While the answer is pending both buttons are disabled and "none" stays pressed, so the mark
  // moves only with the answer. `hidden` holds the arguments of both calls, where taking the cape
  // off is sent as null. The failure reaches the caller as a rejection with its code, leaves c1
  // worn, adds no toast and ends the busy state.
  EXPECT_EQ(result, json::parse(R"({"busy":["none*!","c1!"],"chosen":{"capes":["none","c1*"],
      "toasts":[{"text":"The skin was saved.","error":false}]},"failed":"network","hidden":[["c1"],[null]],
      "after":["none","c1*"],"stillBusy":false,"toasts":[]})"))
      << result.dump();
}

// A change of model goes one of two ways: a saved skin is stored again through `saveSkin`, while
// the worn skin is changed at the account through `changeSkinModel`. The script calls the same
// action once for each case.
TEST_F(SkinsTest, UploadingSelectsTheNewSkinDeletingTheWornOneAndModelsChangeWhereTheSkinLives) {
  // The second `savedSkins` stub is set after the first load and before the upload, so that the
  // shelf read afterwards includes the new skin. The delete action waits for a dialog, so awaiting
  // it at once would never end: the script lets it settle, clicks accept and only then awaits it.
  const auto result = page(kTextures + R"js(
    kit.accounts('a');
    const mine = kit.saved('s1', 'Mine'), fresh = kit.saved('new', 'Fresh');
    probe.stub({ savedSkins: { answer: [mine] }, wardrobe: { answer: { skin: { url: 'https://textures.minecraft.net/texture/worn', model: 'classic' }, capes: [] } },
                 pickSkin: { answer: { name: 'Fresh', model: 'slim', image: fresh.image } }, saveSkin: { answer: 'new' },
                 deleteSkin: { answer: null }, changeSkinModel: { answer: { skin: { url: 'https://textures.minecraft.net/texture/worn', model: 'slim' }, capes: [] } } });
    probe.state.state.route = { view: 'skins', id: null, tab: null }; await probe.closet.loadCloset();
    const { actions } = probe.actions;
    probe.stub({ savedSkins: { answer: [fresh, mine] } });
    await actions['upload-skin']();
    const uploaded = { selected: probe.state.state.skins.selected, shelf: kit.view().shelf,
                       saved: probe.called('saveSkin').map(([s]) => [s.id, s.name, s.model]) };
    await actions['skin-model']({ kind: 'slim' });
    const resaved = probe.called('saveSkin').at(-1)[0];
    const deleting = actions['delete-skin']();
    await probe.settled();
    document.querySelector('#dialog button[value=accept]').click();
    await deleting;
    const deleted = { ids: probe.called('deleteSkin'), selected: probe.state.state.skins.selected };
    await actions['skin-model']({ kind: 'slim' });
    return { uploaded, resaved: [resaved.id, resaved.name, resaved.model], deleted,
             worn: probe.called('changeSkinModel'), wornModel: probe.state.state.skins.current.model };
  )js");
  // The upload is saved with a null id, and the id that `saveSkin` answers, "new", becomes the
  // selection. The first change of model passes that id again, so it updates the same skin. After
  // the deletion the choice is back at "current", and the last change is sent with the model
  // alone.
  EXPECT_EQ(result, json::parse(R"({"uploaded":{"selected":"new","shelf":["current","new*","s1","steve","alex"],
      "saved":[[null,"Fresh","slim"]]},"resaved":["new","Fresh","slim"],"deleted":{"ids":[["new"]],"selected":"current"},
      "worn":[["slim"]],"wornModel":"slim"})"))
      << result.dump();
}

// `drawArrays` is wrapped on the live context to count the draws and to read the pixels straight
// after each one, since a WebGL drawing buffer may be cleared once the frame has been shown.
// `covered` starts again at each draw, so it ends as the count after the last. The bound of 2000
// is loose on purpose of shape: it asks for a figure on the canvas, not for an exact outline.
TEST_F(SkinsTest, TheStageDrawsTheSkinKeepsItsViewAcrossRedrawsAndHoldsItsLimits) {
  // Thirty wheel steps out and forty in go well past both ends, so 110 and 34 are the limits of
  // the distance. The drag starts on the canvas and goes on at the window, 1000 pixels across and
  // 5000 down. Pitch stops at 1.5, just short of a right angle, while yaw may pass a full turn of
  // about 6.28. The move after `pointerup` must change nothing, and showing no skin must draw
  // nothing.
  const auto result = page(kTextures + R"js(
    kit.accounts('a');
    probe.stub({ savedSkins: { answer: [] }, wardrobe: { answer: { skin: null, capes: [
      { id: 'c1', name: 'One', url: 'https://textures.minecraft.net/texture/cape1', active: true }] } } });
    probe.state.state.route = { view: 'skins', id: null, tab: null }; probe.render.render();
    await probe.closet.loadCloset();
    const stage = probe.closet.closetStage(); const gl = stage.gl; const draw = gl.drawArrays.bind(gl);
    let draws = 0, covered = 0;
    gl.drawArrays = (...args) => {
      draw(...args); draws += 1;
      const { width, height } = gl.canvas; const pixels = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      covered = 0; for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) covered += 1;
    };
    for (let i = 0; i < 5; i++) stage.draw();
    await probe.frames();
    const painted = { draws, covered: covered > 2000, linked: gl.getProgramParameter(stage.program, gl.LINK_STATUS), error: gl.getError() };
    const canvas = document.querySelector('#skin-stage canvas');
    const wheel = (deltaY, times) => { for (let i = 0; i < times; i++) canvas.dispatchEvent(new WheelEvent('wheel', { deltaY, cancelable: true })); };
    wheel(100, 30); const far = stage.view.distance; wheel(-100, 40); const near = stage.view.distance;
    const press = (type, x, y, target) => target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: x, clientY: y }));
    press('pointerdown', 100, 100, canvas); press('pointermove', 1100, 5100, window); press('pointerup', 1100, 5100, window);
    press('pointermove', 0, 0, window);
    const turned = stage.view;
    probe.render.render();
    const kept = document.querySelector('#skin-stage canvas') === canvas && stage.view.yaw === turned.yaw;
    draws = 0; stage.show({ model: 'classic', skin: null, cape: null }); await probe.frames();
    return { painted, far, near, pitch: turned.pitch, yaw: Math.round(turned.yaw * 100) / 100, kept, emptyDraws: draws };
  )js");
  // Inner faces, overlay and cape: three lists, one frame however many requests.
  EXPECT_EQ(result, json::parse(R"({"painted":{"draws":3,"covered":true,"linked":true,"error":0},"far":110,"near":34,
      "pitch":1.5,"yaw":9.5,"kept":true,"emptyDraws":0})"))
      << result.dump();
}

TEST_F(SkinsTest, ScreenshotOfTheSkinsPageWithTheModel) {
  // The extra frames give the stage time to draw the model and the cape before the picture is
  // taken.
  page(kTextures +
       "kit.accounts('a');"
       "probe.stub({ savedSkins: { answer: [kit.saved('s1', 'Mine', 'slim')] }, wardrobe: { answer: { skin: null, capes: ["
       "  { id: 'c1', name: 'One', url: 'https://textures.minecraft.net/texture/cape1', active: true }] } } });"
       "probe.state.state.route = { view: 'skins', id: null, tab: null }; probe.render.render();"
       "await probe.closet.loadCloset(); for (let i = 0; i < 4; i++) await probe.frames(); return null;");
  // Only a lower bound in bytes, which rules out a missing or nearly empty picture; how the model
  // looks is not compared. The suffix keeps both sides of the comparison unsigned.
  EXPECT_GT(save_screenshot(*session_, "skins-page-model").size(), 10000u);
}

namespace {

// A machine without WebGL: every context is refused before the page makes one.
class NoWebGlTest : public SuitePageTest<NoWebGlTest> {
 protected:
  // Nothing here turns WebGL off. The test does that in the page, and as this suite starts its own
  // page, the change does not reach `SkinsTest`.
  static void SetUpTestSuite() {
    start_suite([](const std::filesystem::path& data) {
      write_text(data / "settings.json", R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
    });
  }
};

}  // namespace

// Two users of WebGL are tried in turn, the animated backdrop of an instance and the stage of the
// skins page, and each has to do without it quietly.
TEST_F(NoWebGlTest, ThePageKeepsAPlainBackgroundAndAStillPictureWithoutAnError) {
  // This class has no `SetUp` of its own, so the test loads the probe and the kit itself.
  ASSERT_EQ(page(looks_probe_script()), true);
  ASSERT_EQ(page(kKit), true);
  // `getContext` is replaced before the theme with an effect is rendered, so the backdrop meets
  // the refusal at its first attempt. Other kinds are passed on to the real function, because the
  // kit and the still picture need a 2D canvas. The canvases on which the kit paints are never
  // added to the document and so do not count.
  const auto result = page(kTextures + R"js(
    const own = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl' || kind === 'webgl2' ? null : own.call(this, kind, ...rest);
    };
    const { state } = probe.state;
    const theme = { background: 'effect', effect: 'aurora', colors: [], accent: null, logo: 'plain',
      images: { background: null, banner: null, logo: null, icon: null }, motion: { speed: 100, size: 100, strength: 100 },
      angle: 150, shade: 35, blur: 0, picture: { fit: 'cover', x: 50, y: 50, zoom: 100 },
      banner: { frame: { fit: 'cover', x: 50, y: 50, zoom: 100 }, height: 220, shade: 60 },
      title: { font: 'display', align: 'left', color: null, size: 100, spacing: 10, uppercase: false } };
    state.instances = [{ id: 'x', name: 'X', minecraft: '1.20.1', loader: { kind: 'vanilla', version: null }, theme }];
    probe.render.render(); await probe.frames();
    const backdrop = { canvases: document.querySelectorAll('canvas').length, effect: probe.effects.runningEffect('backdrop') };
    probe.stub({ savedSkins: { answer: [] } });
    state.route = { view: 'skins', id: null, tab: null }; probe.render.render();
    await probe.closet.loadCloset(); probe.render.render();
    const still = document.querySelector('#skin-stage img.still');
    return { backdrop, still: still?.src.startsWith('data:image/png') ?? false, canvases: document.querySelectorAll('#skin-stage canvas').length,
             toasts: probe.toasts() };
  )js");
  // The backdrop leaves neither a canvas nor a running effect, and the stage shows a PNG data
  // address in an image instead of a canvas. The empty toast list shows that the user is told of
  // no error.
  EXPECT_EQ(result, json::parse(R"({"backdrop":{"canvases":0,"effect":null},"still":true,"canvases":0,"toasts":[]})"))
      << result.dump();
}
