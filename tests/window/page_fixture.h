#pragma once
// The real program in automation mode with a data folder of its own, driven
// through WebKitWebDriver once the page has shown the window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// One program for a whole suite, its data folder written by `prepare` before
// it starts; each suite type has a program of its own.
template <class Suite>
class SuitePageTest : public ::testing::Test {
 protected:
  static void start_suite(const std::function<void(const std::filesystem::path& data)>& prepare) {
    home_ = std::make_unique<TempDir>();
    prepare(*home_ / "data");
    session_ = start_page(home_->path(), *home_ / "data");
  }
  static void TearDownTestSuite() {
    session_.reset();
    home_.reset();
  }
  void SetUp() override { ASSERT_TRUE(session_) << read_text(*home_ / "webdriver.log"); }

  static nlohmann::json page(const std::string& script) { return session_->execute(script); }

  static inline std::unique_ptr<TempDir> home_;
  static inline std::unique_ptr<WebDriverSession> session_;
};

// The stub bridge of page_probe.js, with the modules of the looks as well.
inline std::string looks_probe_script() {
  return "return (async () => {" +
         read_text(std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/window/page_probe.js") +
         "})().then(async (ok) => {"
         "  for (const name of ['theme', 'effects', 'look', 'closet', 'model'])"
         "    probe[name] = await import(`/js/${name}.js`);"
         "  for (const place of ['backdrop', 'stage']) probe.effects.stopEffect(place);"
         "  return ok;"
         "});";
}

}  // namespace vantorel_test
