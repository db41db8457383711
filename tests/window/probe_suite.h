#pragma once
// A suite of page tests sharing one program: the data folder is prepared once,
// the program started on it, and before each test the stub bridge of
// page_probe.js is loaded and the page brought back to the home view with the
// bootstrap's own instances.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/page_session.h"

namespace vantorel_test {

class ProbeSuite : public ::testing::Test {
 public:
  static nlohmann::json page(const std::string& script) { return session_->execute(script); }

 protected:
  static void start(const std::function<void(const std::filesystem::path& data)>& prepare,
                    const std::vector<std::pair<std::string, std::string>>& more_env = {}) {
    home_ = std::make_unique<TempDir>();
    const auto data = *home_ / "data";
    prepare(data);
    session_ = start_page(home_->path(), data, {}, more_env);
  }
  // A creator in English with one local instance and no account.
  static void start_creator_with(const std::string& id, const std::string& name) {
    start([&](const std::filesystem::path& data) {
      write_text(data / "settings.json",
                 R"({"language":"en","welcomed":true,"creator":true,"creatorAccess":true})");
      save_sample_instance(data, id, name);
    });
  }
  static void TearDownTestSuite() {
    session_.reset();
    home_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(session_) << read_text(*home_ / "webdriver.log");
    static const std::string probe =
        "return (async () => {" +
        read_text(std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/window/page_probe.js") + "})();";
    ASSERT_EQ(page(probe), true);
    page(
        "const { state } = probe; state.instances = await probe.api.api.instances();"
        "state.settings.welcomed = true; state.route = { view: 'home', id: null, tab: null };"
        "probe.render.render(); return null;");
  }

  static inline std::unique_ptr<TempDir> home_;
  static inline std::unique_ptr<WebDriverSession> session_;
};

}  // namespace vantorel_test
