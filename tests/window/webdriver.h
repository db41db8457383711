#pragma once
// A small client of WebKitWebDriver's REST API: one driver, one session on
// the program's binary, scripts run in the page, screenshots.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/child_process.h"

namespace vantorel_test {

// How long a helper that acts on an element waits for the page to draw it.
inline constexpr std::chrono::milliseconds kElementWait{20'000};

class WebDriverSession {
 public:
  // Starts the driver on a free loopback port and a session that launches
  // `binary` with `args`; none when either does not come up in time.
  static std::unique_ptr<WebDriverSession> start(const std::filesystem::path& binary,
                                                 const std::vector<std::string>& args, const Environment& env,
                                                 const std::filesystem::path& log_dir);
  ~WebDriverSession();

  // The value of a script run as a function body in the page (a returned
  // promise is awaited), or the driver's error object under "error".
  nlohmann::json execute(const std::string& script);
  // A trusted click, as a user makes it, on the first element matching the
  // CSS selector. The page may draw it later (after an answer, say): the click
  // is tried until it is taken, for at most `limit`; a failure names the
  // selector and the driver's last refusal.
  ::testing::AssertionResult click(const std::string& selector,
                                   std::chrono::milliseconds limit = kElementWait);
  // `count` presses and releases of the primary button on the centre of the
  // first element matching the selector, `gap` apart, as one gesture of a real
  // pointer (a double click when the gap is within the double-click time). The
  // element is waited for, for at most `limit`; a failure names the selector.
  ::testing::AssertionResult pointer_clicks(const std::string& selector, int count,
                                            std::chrono::milliseconds gap,
                                            std::chrono::milliseconds limit = kElementWait);
  // Sets the window's outer size; false when the driver refuses.
  bool resize(int width, int height);
  // The viewport as PNG bytes; empty on failure.
  std::string screenshot();

 private:
  WebDriverSession() = default;
  // The driver's reference of the first element matching the selector, waited
  // for until `deadline`; none, with the driver's last answer in `problem`,
  // when it does not appear.
  std::optional<nlohmann::json> element(const std::string& selector,
                                        std::chrono::steady_clock::time_point deadline, std::string& problem);
  std::optional<nlohmann::json> request(const std::string& method, const std::string& path,
                                        const std::optional<nlohmann::json>& body, long timeout_seconds);
  std::unique_ptr<ChildProcess> driver_;
  int port_ = 0;
  std::string session_;
};

}  // namespace vantorel_test
