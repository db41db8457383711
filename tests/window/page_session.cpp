/*
 * Launches the program under a WebDriver session, saves what its window shows as PNG files and
 * reads colours back from those bytes. A test gets a session from start_page, passes it to
 * save_screenshot and can hand the returned bytes to pixel_at or colour_count. Both readers decode
 * the PNG anew on each call and check coordinates before calling colour_of, which checks none.
 */
#include "tests/window/page_session.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <set>

#include "core/images/picture.h"
#include "tests/window/child_process.h"

namespace vantorel_test {

std::unique_ptr<WebDriverSession> start_page(const std::filesystem::path& home,
                                             const std::filesystem::path& data,
                                             const std::vector<std::string>& more_args,
                                             const std::vector<std::pair<std::string, std::string>>& more_env) {
  Environment env;
  env.set("HOME", home.string()).set("XDG_DATA_HOME", (home / "xdg").string());
  // WebDriver screenshots stall under Xvfb while the webview's DMA-BUF
  // renderer is off; a value set by the user is kept, so the tests set one.
  env.set("WEBKIT_DISABLE_DMABUF_RENDERER", "0");
  for (const auto& [name, value] : more_env) env.set(name, value);
  std::vector<std::string> args = {"--automation", "--data", data.string()};
  args.insert(args.end(), more_args.begin(), more_args.end());
  auto session = WebDriverSession::start(VANTOREL_BINARY, args, env, home);
  if (!session) return nullptr;
  // The page shows the window at the end of its start-up.
  const bool shown = eventually(
      [&] { return session->execute("return performance.getEntriesByName('vantorel:shown').length") == 1; },
      std::chrono::seconds(15));
  // The move is spelled out because a name inside a conditional expression is not moved
  // implicitly, and a unique_ptr cannot be copied.
  return shown ? std::move(session) : nullptr;
}

std::string save_screenshot(WebDriverSession& session, const std::string& name) {
  // A shot right after a change may show an older frame.
  session.execute("return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));");
  std::string png = session.screenshot();
  const std::filesystem::path folder = VANTOREL_ARTIFACTS_DIR;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / (name + ".png"), std::ios::binary) << png;
  return png;
}

namespace {

// Steps down by the row stride, since rows may be padded: 10 pixels of 3 channels take 30 bytes
// but can be 32 apart. A fourth channel, alpha, is skipped over and not returned.
std::array<int, 3> colour_of(GdkPixbuf* pixbuf, int x, int y) {
  const guchar* row =
      gdk_pixbuf_get_pixels(pixbuf) + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* at = row + static_cast<std::ptrdiff_t>(x) * gdk_pixbuf_get_n_channels(pixbuf);
  return {at[0], at[1], at[2]};
}

}  // namespace

std::array<int, 3> pixel_at(const std::string& png, int x, int y) {
  const auto picture = launcher_core::decode_picture(png, "png");
  if (!picture || x < 0 || y < 0 || x >= picture->width() || y >= picture->height()) return {-1, -1, -1};
  return colour_of(picture->pixbuf(), x, y);
}

std::size_t colour_count(const std::string& png, int left, int top, int width, int height) {
  const auto picture = launcher_core::decode_picture(png, "png");
  // The right and bottom edges are exclusive, so left 90 with width 10 still fits a picture 100
  // wide.
  if (!picture || left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > picture->width() ||
      top + height > picture->height()) {
    return 0;
  }
  std::set<std::array<int, 3>> colours;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) colours.insert(colour_of(picture->pixbuf(), x, y));
  }
  return colours.size();
}

}  // namespace vantorel_test
