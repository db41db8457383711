#pragma once
// The real program in automation mode with a data folder of its own, driven
// through WebKitWebDriver once the page has shown the window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/window/webdriver.h"

namespace vantorel_test {

inline const std::filesystem::path kBinary = VANTOREL_BINARY;
inline const std::filesystem::path kArtifacts = VANTOREL_ARTIFACTS_DIR;

// Settles a command call inside the page into {ok} or {rejected}.
inline std::string call(const std::string& command, const std::string& args) {
  return "return window.__VANTOREL__.core.invoke(" + nlohmann::json(command).dump() + ", " + args +
         ").then(ok => ({ok}), rejected => ({rejected}));";
}

class PageTest : public ::testing::Test {
 protected:
  // What the data folder holds before the program starts.
  virtual void prepare() {}

  void SetUp() override {
    prepare();
    Environment env;
    env.set("HOME", home_.path().string()).set("XDG_DATA_HOME", (home_ / "xdg").string());
    // WebDriver screenshots stall under Xvfb while the webview's DMA-BUF
    // renderer is off; a value set by the user is kept, so the tests set one.
    env.set("WEBKIT_DISABLE_DMABUF_RENDERER", "0");
    session_ =
        WebDriverSession::start(kBinary, {"--automation", "--data", data().string()}, env, home_.path());
    ASSERT_TRUE(session_) << read_text(home_ / "webdriver.log");
    // The page shows the window at the end of its start-up.
    ASSERT_TRUE(eventually(
        [&] {
          return session_->execute("return performance.getEntriesByName('vantorel:shown').length") == 1;
        },
        std::chrono::seconds(15)));
  }

  std::filesystem::path data() const { return home_ / "data"; }
  double mark(const std::string& name) {
    const auto value =
        session_->execute("const m = performance.getEntriesByName(" + nlohmann::json(name).dump() +
                          "); return m.length ? m[0].startTime : -1;");
    return value.is_number() ? value.get<double>() : -1;
  }

  TempDir home_;
  std::unique_ptr<WebDriverSession> session_;
};

}  // namespace vantorel_test
