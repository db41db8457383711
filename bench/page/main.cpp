// Page speed with 300 instances: the time from the bootstrap answer to the
// first full render, one render() of the library view, and one render() with
// its layout of the library and of a content tab of 500 items (both must fit
// in one 16 ms frame). Then the looks at
// the window's default size: each animated background's frame time and the
// frames it reaches, how late the page answers while one runs, and a frame of
// the 3D player view.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/page_session.h"

using namespace vantorel_test;

int main() {
  constexpr int kInstances = 300;
  constexpr int kRenders = 1000;
  constexpr int kLaidOut = 20;
  TempDir home;
  const auto data = home / "data";
  write_text(data / "settings.json",
             R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
  for (int i = 0; i < kInstances; ++i)
    save_sample_instance(data, fmt::format("instance-{:03}", i), fmt::format("World {}", i));

  // The cloud and the update feed off: a creator's data folder stays a
  // creator's (the studio's refusal without a creator key would hide every
  // local instance), and nothing waits on a host that is not there.
  write_text(home / "services.json", R"({"config":{"cloudUrl":"","updateUrl":""}})");
  const auto session = start_page(home.path(), data, {"--test-services", (home / "services.json").string()});
  if (!session) {
    std::fprintf(stderr, "the page did not start: %s\n", read_text(home / "webdriver.log").c_str());
    return 1;
  }
  const auto start_up = session->execute(
      "const { state } = await import('/js/state.js');"
      "const at = (n) => performance.getEntriesByName(n)[0].startTime;"
      "return { instances: state.instances.length, ms: at('vantorel:rendered') - at('vantorel:bootstrap'), "
      "nav: performance.getEntriesByType('navigation')[0].domInteractive, "
      "listening: at('vantorel:listening'), bootstrap: at('vantorel:bootstrap'), rendered: "
      "at('vantorel:rendered') "
      "};");
  const auto renders = session->execute(fmt::format(
      "const {{ state }} = await import('/js/state.js'); const {{ render }} = await import('/js/render.js');"
      "state.route = {{ view: 'library', id: null, tab: null }}; render();"
      // The page's clock is coarse: time the whole run and divide.
      "const begin = performance.now(); for (let i = 0; i < {}; i += 1) render();"
      "return (performance.now() - begin) / {};",
      kRenders, kRenders));
  // A redraw with the style and layout it causes, as a frame pays for it.
  const auto laid_out = session->execute(fmt::format(
      "const {{ state }} = await import('/js/state.js'); const {{ render }} = await import('/js/render.js');"
      // `change` runs before each redraw and is timed with it.
      "const view = document.getElementById('view');"
      "const timed = (change = () => {{}}) => {{ const begin = performance.now(); for (let i = 0; i < {0}; i "
      "+= 1) {{"
      " change(i); render(); view.getBoundingClientRect(); document.body.offsetHeight; }}"
      " return (performance.now() - begin) / {0}; }};"
      // Drawn afresh: what every redraw cost when a region was rebuilt whole.
      "const afresh = () => view.replaceChildren();"
      "state.route = {{ view: 'library', id: null, tab: null }}; const library = timed();"
      "const libraryAfresh = timed(afresh);"
      "const cards = document.querySelectorAll('#view .card').length;"
      "const [first] = state.instances;"
      "state.content = {{ id: first.id, kind: 'resourcepack', search: null, busy: new Set(), updates: {{}},"
      " items: Array.from({{ length: 500 }}, (_, i) => ({{ kind: 'resourcepack', file: `pack-${{i}}.zip`, "
      "enabled: i % 7 !== 0,"
      "  size: 1000, title: `Pack ${{i}}`, version: i % 3 ? `1.${{i}}` : null, channel: i % 5 ? 'release' : "
      "'beta',"
      "  project: i % 2 ? `p${{i}}` : null, icon: null, held: i % 11 === 0 }})) }};"
      "for (let i = 0; i < 500; i += 4) state.content.updates[`pack-${{i}}.zip`] = '2.0';"
      "state.route = {{ view: 'instance', id: first.id, tab: 'content' }}; const content = timed();"
      "const rows = document.querySelectorAll('.content-tab .item').length;"
      "const contentAfresh = timed(afresh);"
      // One switch flipped before each redraw, as a content operation does.
      "const item = state.content.items[250]; const oneRow = timed(() => {{ item.enabled = !item.enabled; "
      "}});"
      "return {{ library, libraryAfresh, cards, content, contentAfresh, oneRow, rows }};",
      kLaidOut));
  if (!laid_out.is_object() || !laid_out["content"].is_number()) {
    std::fprintf(stderr, "the timed redraws did not answer: %s\n", laid_out.dump().c_str());
    return 1;
  }
  std::printf("instances listed: %d\n", start_up["instances"].get<int>());
  std::printf("bootstrap answer to first full render: %.1f ms\n", start_up["ms"].get<double>());
  std::printf(
      "from the page's start: document read %.1f ms, scripts run and listening %.1f ms, bootstrap "
      "answered %.1f ms, rendered %.1f ms\n",
      start_up["nav"].get<double>(), start_up["listening"].get<double>(), start_up["bootstrap"].get<double>(),
      start_up["rendered"].get<double>());
  std::printf("render() of the library, mean of %d runs: %.3f ms\n", kRenders, renders.get<double>());
  const auto ms = [&](const char* key) { return laid_out[key].get<double>(); };
  std::printf(
      "render() and layout of the library of %d cards, mean of %d runs: unchanged %.3f ms, drawn afresh %.3f "
      "ms\n",
      laid_out["cards"].get<int>(), kLaidOut, ms("library"), ms("libraryAfresh"));
  std::printf(
      "render() and layout of a content tab of %d items, mean of %d runs (goal: within one 16 ms frame): "
      "unchanged "
      "%.3f ms (%.2f x the library's), one switch changed %.3f ms (%.2f x), drawn afresh %.3f ms (%.2f x the "
      "library's afresh)\n",
      laid_out["rows"].get<int>(), kLaidOut, ms("content"), ms("content") / ms("library"), ms("oneRow"),
      ms("oneRow") / ms("library"), ms("contentAfresh"), ms("contentAfresh") / ms("libraryAfresh"));

  // One effect at a time: a script run in the page must answer within the
  // driver's time limit. A draw is timed up to a one-pixel read, which waits
  // for the renderer.
  session->execute(R"js(
    const effects = await import('/js/effects.js'); const { presets } = await import('/js/theme.js');
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    // How late a message comes back over two seconds: the mean and the worst.
    // One channel for every probe: a channel whose ports stay open stays
    // registered, and each new one made every message after it slower, so
    // that the probe itself grew later with every effect measured.
    const channel = new MessageChannel();
    const lateness = async () => {
      const times = []; const begin = performance.now();
      while (performance.now() - begin < 2000) {
        const sent = performance.now();
        await new Promise((r) => { channel.port1.onmessage = r; channel.port2.postMessage(0); });
        times.push(performance.now() - sent);
        await new Promise((r) => setTimeout(r, 5));
      }
      // The mean: the page's clock counts whole milliseconds, so a median of
      // hundreds of probes says 0 or 1 and nothing between.
      const typical = times.reduce((sum, time) => sum + time, 0) / times.length;
      return { late: Math.max(...times), typical, seconds: (performance.now() - begin) / 1000 };
    };
    window.measureEffect = async (name) => {
      if (name === null) {
        const { late, typical } = await lateness();
        return { name: 'none', size: '-', frameMs: 0, fps: 0, lateMs: late, typicalMs: typical };
      }
      const preset = presets.find((p) => p.effect === name);
      effects.startEffect('backdrop', document.getElementById('backdrop'), name, { colors: preset.colors, motion: preset.motion, still: false });
      const effect = effects.runningEffect('backdrop'); const gl = effect.gl; const draw = gl.drawArrays.bind(gl);
      // The frames the loop reaches on its own, and how the page answers meanwhile.
      let draws = 0;
      gl.drawArrays = (...args) => { draw(...args); draws += 1; };
      await frames();
      draws = 0;
      const { late, typical, seconds } = await lateness();
      const fps = draws / seconds;
      // Then the cost of one frame, each draw waited for.
      let spent = 0; const pixel = new Uint8Array(4); draws = 0;
      gl.drawArrays = (...args) => {
        const begin = performance.now(); draw(...args); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        spent += performance.now() - begin; draws += 1;
      };
      for (let i = 0; i < 10; i++) await frames();
      effects.stopEffect('backdrop');
      return { name, size: `${gl.canvas.width}x${gl.canvas.height}`, frameMs: spent / Math.max(draws, 1), fps, lateMs: late, typicalMs: typical };
    };
    return null;
  )js");
  std::printf("window has focus: %s (without it the effects aim at 24 frames a second)\n",
              session->execute("return document.hasFocus()") == true ? "yes" : "no");
  const auto names = session->execute("return [null, ...(await import('/js/effects.js')).effectNames]");
  const auto measure = [&](const nlohmann::json& name) {
    const auto effect = session->execute("return measureEffect(" + name.dump() + ")");
    if (!effect.contains("name")) {
      std::fprintf(stderr, "%s\n", effect.dump().c_str());
      std::exit(1);
    }
    std::printf(
        "effect %-7s at %s: %.1f ms a frame, %.0f frames a second, page answers %.1f ms late (worst %.1f "
        "ms)\n",
        effect["name"].get<std::string>().c_str(), effect["size"].get<std::string>().c_str(),
        effect["frameMs"].get<double>(), effect["fps"].get<double>(), effect["typicalMs"].get<double>(),
        effect["lateMs"].get<double>());
    return effect["typicalMs"].get<double>();
  };
  std::vector<double> first_pass;
  for (const auto& name : names) first_pass.push_back(measure(name));
  // Each effect replaced by the next on the same place, as the look editor
  // does: what an old effect leaves running shows as lateness afterwards.
  session->execute(R"js(
    const effects = await import('/js/effects.js'); const { presets } = await import('/js/theme.js');
    for (const name of effects.effectNames) {
      const preset = presets.find((p) => p.effect === name);
      effects.startEffect('backdrop', document.getElementById('backdrop'), name, { colors: preset.colors, motion: preset.motion, still: false });
      for (let i = 0; i < 10; i++) await new Promise((r) => requestAnimationFrame(r));
    }
    return null;
  )js");
  std::printf("after all eleven replaced one by another:\n");
  const double last_again = measure(names.back());
  const double none_again = measure(nullptr);
  std::printf("lateness after switching against before: with %s running %.2f x, with none %.2f x\n",
              names.back().get<std::string>().c_str(), last_again / first_pass.back(),
              none_again / first_pass.front());

  const auto model = session->execute(R"js(
    const { Stage } = await import('/js/model.js'); const { unpack } = await import('/js/closet.js');
    const canvas = document.createElement('canvas'); canvas.width = 64; canvas.height = 64;
    const g = canvas.getContext('2d'); for (let i = 0; i < 64; i++) { g.fillStyle = `hsl(${i * 5} 70% 50%)`; g.fillRect(i, 0, 1, 64); }
    const skin = await unpack(canvas.toDataURL('image/png'));
    const stage = new Stage(); stage.canvas.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:360px';
    document.body.append(stage.canvas);
    const gl = stage.gl; const clear = gl.clear.bind(gl), draw = gl.drawArrays.bind(gl); const pixel = new Uint8Array(4);
    let began = 0, lists = 0, spent = 0, paints = 0;
    gl.clear = (...args) => { began = performance.now(); lists = 0; clear(...args); };
    gl.drawArrays = (...args) => {
      draw(...args); lists += 1;
      if (lists === 3) { gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); spent += performance.now() - began; paints += 1; }
    };
    const cape = new Image(); cape.src = canvas.toDataURL('image/png'); await cape.decode();
    for (let i = 0; i < 60; i++) { stage.show({ model: 'classic', skin, cape }); await new Promise((r) => requestAnimationFrame(r)); await new Promise((r) => setTimeout(r, 0)); }
    stage.canvas.remove();
    return { paints, frameMs: spent / Math.max(paints, 1), size: `${gl.canvas.width}x${gl.canvas.height}` };
  )js");
  std::printf("3D player view at %s: %.1f ms a frame (%d frames)\n", model["size"].get<std::string>().c_str(),
              model["frameMs"].get<double>(), model["paints"].get<int>());
  return 0;
}
