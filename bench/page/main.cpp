// Page speed with 300 instances: the time from the bootstrap answer to the
// first full render, one render() of the library view, and one render() with
// its layout of the library and of a content tab of 500 items (both must fit
// in one 16 ms frame).
#include <fmt/format.h>

#include <cstdio>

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
  write_text(data / "settings.json", R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
  for (int i = 0; i < kInstances; ++i) save_sample_instance(data, fmt::format("instance-{:03}", i), fmt::format("World {}", i));

  const auto session = start_page(home.path(), data);
  if (!session) {
    std::fprintf(stderr, "the page did not start: %s\n", read_text(home / "webdriver.log").c_str());
    return 1;
  }
  const auto start_up = session->execute(
      "const { state } = await import('/js/state.js');"
      "const at = (n) => performance.getEntriesByName(n)[0].startTime;"
      "return { instances: state.instances.length, ms: at('vantorel:rendered') - at('vantorel:bootstrap') };");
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
      "const timed = () => {{ const begin = performance.now(); for (let i = 0; i < {0}; i += 1) {{"
      " render(); document.getElementById('view').getBoundingClientRect(); document.body.offsetHeight; }}"
      " return (performance.now() - begin) / {0}; }};"
      "state.route = {{ view: 'library', id: null, tab: null }}; const library = timed();"
      "const [first] = state.instances;"
      "state.content = {{ id: first.id, kind: 'resourcepack', search: null, busy: new Set(), updates: {{}},"
      " items: Array.from({{ length: 500 }}, (_, i) => ({{ kind: 'resourcepack', file: `pack-${{i}}.zip`, enabled: i % 7 !== 0,"
      "  size: 1000, title: `Pack ${{i}}`, version: i % 3 ? `1.${{i}}` : null, channel: i % 5 ? 'release' : 'beta',"
      "  project: i % 2 ? `p${{i}}` : null, icon: null, held: i % 11 === 0 }})) }};"
      "for (let i = 0; i < 500; i += 4) state.content.updates[`pack-${{i}}.zip`] = '2.0';"
      "state.route = {{ view: 'instance', id: first.id, tab: 'content' }}; const content = timed();"
      "return {{ library, content, rows: document.querySelectorAll('.content-tab .item').length }};",
      kLaidOut));
  if (!laid_out.is_object() || !laid_out["content"].is_number()) {
    std::fprintf(stderr, "the timed redraws did not answer: %s\n", laid_out.dump().c_str());
    return 1;
  }
  std::printf("instances listed: %d\n", start_up["instances"].get<int>());
  std::printf("bootstrap answer to first full render: %.1f ms\n", start_up["ms"].get<double>());
  std::printf("render() of the library, mean of %d runs: %.3f ms\n", kRenders, renders.get<double>());
  std::printf("render() and layout of the library, mean of %d runs: %.3f ms\n", kLaidOut,
              laid_out["library"].get<double>());
  std::printf("render() and layout of a content tab of %d items, mean of %d runs: %.3f ms\n",
              laid_out["rows"].get<int>(), kLaidOut, laid_out["content"].get<double>());
  return 0;
}
