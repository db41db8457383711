// The window tests' own helpers against a page that draws late: each one that
// acts on an element waits for it, and says which selector it waited for when
// it never comes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/window/end_to_end_support.h"
#include "tests/window/probe_suite.h"

using namespace vantorel_test;
using nlohmann::json;

namespace {

class HelpersTest : public ProbeSuite {
 protected:
  static void SetUpTestSuite() { start_creator_with("alpha", "Alpha"); }
};

struct Helper {
  std::string name;
  std::string tag;  // the element the page draws late
  std::function<::testing::AssertionResult(const std::string& selector, std::chrono::milliseconds limit)> act;
  std::string effect;  // what the page answers once the helper acted on the element
  json expected;
};

std::vector<Helper> helpers(WebDriverSession& session) {
  return {
      {"click", "button",
       [&](const std::string& selector, std::chrono::milliseconds limit) {
         return session.click(selector, limit);
       },
       "return window.clicks", 1},
      {"pointer clicks", "button",
       [&](const std::string& selector, std::chrono::milliseconds limit) {
         return session.pointer_clicks(selector, 2, std::chrono::milliseconds(100), limit);
       },
       "return window.clicks", 2},
      {"type into", "input",
       [&](const std::string& selector, std::chrono::milliseconds limit) {
         return type_into(session, selector, "typed", limit);
       },
       "return [document.getElementById('late').value, window.inputs]", json({"typed", 1})},
  };
}

TEST_F(HelpersTest, EachWaitsForAnElementThePageDrawsLater) {
  for (const auto& helper : helpers(*session_)) {
    SCOPED_TRACE(helper.name);
    // Drawn a moment after the helper starts to look for it, above everything.
    page(
        "window.clicks = 0; window.inputs = 0; document.getElementById('late')?.remove();"
        "setTimeout(() => { const late = document.createElement(" +
        json(helper.tag).dump() +
        ");"
        " late.id = 'late'; late.textContent = 'Late'; late.style = 'position:fixed;left:40px;top:40px;"
        "width:120px;height:40px;z-index:2147483647';"
        " late.addEventListener('click', () => (window.clicks += 1));"
        " late.addEventListener('input', () => (window.inputs += 1)); document.body.append(late); }, 400);"
        "return null;");
    EXPECT_TRUE(helper.act("#late", kElementWait));
    EXPECT_EQ(page(helper.effect), helper.expected);
    page("document.getElementById('late')?.remove(); return null;");
  }
}

TEST_F(HelpersTest, EachNamesTheSelectorOfAnElementThatNeverCame) {
  for (const auto& helper : helpers(*session_)) {
    SCOPED_TRACE(helper.name);
    const auto result = helper.act("#never[data-drawn=no]", std::chrono::milliseconds(300));
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("\"#never[data-drawn=no]\""), std::string::npos)
        << result.message();
  }
}

}  // namespace
