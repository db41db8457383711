#pragma once
// A small client of WebKitWebDriver's REST API: one driver, one session on
// the program's binary, scripts run in the page, screenshots.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/child_process.h"

namespace vantorel_test {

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
  // CSS selector; false when there is none or the driver refuses.
  bool click(const std::string& selector);
  // Sets the window's outer size; false when the driver refuses.
  bool resize(int width, int height);
  // The viewport as PNG bytes; empty on failure.
  std::string screenshot();

 private:
  WebDriverSession() = default;
  std::optional<nlohmann::json> request(const std::string& method, const std::string& path,
                                        const std::optional<nlohmann::json>& body, long timeout_seconds);
  std::unique_ptr<ChildProcess> driver_;
  int port_ = 0;
  std::string session_;
};

}  // namespace vantorel_test
