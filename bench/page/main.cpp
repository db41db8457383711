// Page speed with 300 instances: the time from the bootstrap answer to the
// first full render, and one render() of the library view.
#include <fmt/format.h>

#include <cstdio>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/page_session.h"

using namespace vantorel_test;

int main() {
  constexpr int kInstances = 300;
  constexpr int kRenders = 1000;
  TempDir home;
  const auto data = home / "data";
  write_text(data / "settings.json",
             R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
  for (int i = 0; i < kInstances; ++i)
    save_sample_instance(data, fmt::format("instance-{:03}", i), fmt::format("World {}", i));

  const auto session = start_page(home.path(), data);
  if (!session) {
    std::fprintf(stderr, "the page did not start: %s\n", read_text(home / "webdriver.log").c_str());
    return 1;
  }
  const auto start_up = session->execute(
      "const { state } = await import('/js/state.js');"
      "const at = (n) => performance.getEntriesByName(n)[0].startTime;"
      "return { instances: state.instances.length, ms: at('vantorel:rendered') - at('vantorel:bootstrap') "
      "};");
  const auto renders = session->execute(fmt::format(
      "const {{ state }} = await import('/js/state.js'); const {{ render }} = await import('/js/render.js');"
      "state.route = {{ view: 'library', id: null, tab: null }}; render();"
      // The page's clock is coarse: time the whole run and divide.
      "const begin = performance.now(); for (let i = 0; i < {}; i += 1) render();"
      "return (performance.now() - begin) / {};",
      kRenders, kRenders));
  std::printf("instances listed: %d\n", start_up["instances"].get<int>());
  std::printf("bootstrap answer to first full render: %.1f ms\n", start_up["ms"].get<double>());
  std::printf("render() of the library, mean of %d runs: %.3f ms\n", kRenders, renders.get<double>());
  return 0;
}
