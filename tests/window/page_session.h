#pragma once
// The program started in automation mode for a page test, and what such tests
// keep of it: screenshots under the build's artifacts folder.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/window/webdriver.h"

namespace vantorel_test {

// Starts the program on the data folder `data` with HOME at `home`, and waits
// until the page has shown the window; none when either does not happen.
// `more_env` adds variables to the program's environment (a time zone, say).
std::unique_ptr<WebDriverSession> start_page(const std::filesystem::path& home, const std::filesystem::path& data,
                                             const std::vector<std::string>& more_args = {},
                                             const std::vector<std::pair<std::string, std::string>>& more_env = {});

// Saves the window as artifacts/<name>.png once the latest change is painted;
// answers the PNG bytes.
std::string save_screenshot(WebDriverSession& session, const std::string& name);

// The red, green and blue of one pixel of a PNG screenshot; -1s when it cannot be read.
std::array<int, 3> pixel_at(const std::string& png, int x, int y);

// How many colours the pixels of a rectangle of a PNG screenshot hold; 0 when
// it cannot be read or the rectangle is not inside the picture.
std::size_t colour_count(const std::string& png, int left, int top, int width, int height);

}  // namespace vantorel_test
