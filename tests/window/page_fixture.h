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
#include "tests/window/page_session.h"
#include "tests/window/webdriver.h"

namespace vantorel_test {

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
    session_ = start_page(home_.path(), data());
    ASSERT_TRUE(session_) << read_text(home_ / "webdriver.log");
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
