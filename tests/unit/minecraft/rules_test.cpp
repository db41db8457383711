/*
 * Pins down how rule lists, library names and natives entries are decided for a Linux x86-64
 * machine. Each test walks a table of small JSON texts, turns them into structures with the
 * launcher's own readers, and compares one decision function with the expected answer. The readers
 * are thus part of what is tested: a field they dropped would change the outcome here. The tests
 * share no changing state, only two constant feature lists.
 */
#include "core/minecraft/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/read.h"

using namespace launcher_core;
using namespace launcher_core::minecraft;

namespace {

// The texts must be valid rule lists: a failed EXPECT only records the failure, and the value is
// dereferenced all the same.
std::vector<Rule> rules_from(const std::string& list_json) {
  const auto doc = json::parse(list_json);
  EXPECT_TRUE(doc);
  const auto rules = json::read_list<Rule>(*doc, read_rule);
  EXPECT_TRUE(rules) << rules.error().message();
  return *rules;
}

// Takes one library object and has the same precondition as rules_from.
Library library_from(const std::string& library_json) {
  const auto doc = json::parse(library_json);
  EXPECT_TRUE(doc);
  const auto library = read_library(*doc);
  EXPECT_TRUE(library) << library.error().message();
  return *library;
}

// Named constants, because the table below stores references to them.
const std::vector<std::string> kNoFeatures;
const std::vector<std::string> kF = {"F"};

}  // namespace

// An empty list allows. Otherwise the answer starts as no, and every rule that matches replaces
// it, so the last match wins. Allow followed by disallow for linux gives yes, then no; with
// windows in the second rule it stays yes. A lone disallow for osx matches nothing and leaves the
// initial no.
TEST(RulesAllow, WorkedCases) {
  struct Case {
    const char* rules;
    // A reference, so the vector must outlive the table. A rule asking for "F": true needs F in
    // this list, one asking for false needs it absent, and "f" does not match "F".
    const std::vector<std::string>& features;
    bool allowed;
  };
  // All conditions of one rule must hold together: name linux with arch x86 fails on the arch. An
  // empty os object matches, x86_64 and x64 both name this machine while amd64 does not, and a
  // version pattern prevents a match even when it is ".*".
  const Case cases[] = {
      {R"([])", kNoFeatures, true},
      {R"([])", kF, true},
      {R"([{"action": "allow"}])", kNoFeatures, true},
      {R"([{"action": "disallow"}])", kNoFeatures, false},
      {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {"name": "linux"}}, {"action": "disallow"}])", kNoFeatures, false},
      {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "windows"}}])", kNoFeatures, true},
      {R"([{"action": "allow", "os": {"name": "osx"}}])", kNoFeatures, false},
      {R"([{"action": "disallow", "os": {"name": "osx"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {"name": "Linux"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {"arch": "x86"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {"name": "linux", "arch": "x86"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {"arch": "x86_64"}}])", kNoFeatures, true},
      {R"([{"action": "allow", "os": {"arch": "x64"}}])", kNoFeatures, true},
      {R"([{"action": "allow", "os": {"arch": "amd64"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {}}])", kNoFeatures, true},
      {R"([{"action": "allow", "os": {"name": "linux", "version": ".*"}}])", kNoFeatures, false},
      {R"([{"action": "allow", "os": {"versionRange": {"min": "1"}}}])", kNoFeatures, true},
      {R"([{"action": "allow", "os": {"versionRange": {"max": "99"}}}])", kNoFeatures, false},
      {R"([{"action": "allow", "features": {"F": true}}])", kF, true},
      {R"([{"action": "allow", "features": {"F": true}}])", kNoFeatures, false},
      {R"([{"action": "allow", "features": {"F": false}}])", kNoFeatures, true},
      {R"([{"action": "allow", "features": {"F": false}}])", kF, false},
      {R"([{"action": "allow", "features": {"f": true}}])", kF, false},
      {R"([{"action": "allow"}, {"action": "disallow", "features": {"F": true}}])", kF, false},
      {R"([{"action": "allow"}, {"action": "disallow", "features": {"F": true}}])", kNoFeatures, true},
      {R"([{"action": "allow", "os": {"name": "linux"}, "features": {"F": true}}])", kNoFeatures, false},
  };
  for (const auto& c : cases) {
    // The feature count is part of the trace because some rule texts appear twice with different
    // features.
    SCOPED_TRACE(testing::Message() << c.rules << " features " << c.features.size());
    const auto rules = rules_from(c.rules);
    EXPECT_EQ(rules_allow(rules, c.features), c.allowed);
  }
}

// The end of the name is judged as well as the rules: "-arm64" or "-x86" there excludes a library
// even when a rule allows it. "arm64" without the dash passes, and so does
// "natives-windows-x86_64", which ends in neither.
TEST(LibraryApplies, WorkedCases) {
  struct Case {
    const char* library;
    bool applies;
  };
  // A rule that needs a feature never matches here, since library_applies is given no features.
  const Case cases[] = {
      {R"({"name": "org.lwjgl:lwjgl:3.3.1:natives-macos-arm64"})", false},
      {R"({"name": "org.lwjgl:lwjgl:3.3.1:natives-macos-arm64", "rules": [{"action": "allow"}]})", false},
      {R"({"name": "-arm64"})", false},
      {R"({"name": "org.lwjgl:lwjgl:3.3.1:natives-windows-x86"})", false},
      {R"({"name": "org.lwjgl:lwjgl:3.3.1:natives-windows-x86_64"})", true},
      {R"({"name": "arm64"})", true},
      {R"({"name": "a:b:1"})", true},
      {R"({"name": "a:b:1", "rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}}]})",
       false},
      {R"({"name": "a:b:1", "rules": [{"action": "allow", "os": {"name": "linux"}}]})", true},
      {R"({"name": "a:b:1", "rules": [{"action": "allow", "features": {"F": true}}]})", false},
      {R"({"name": "a:b:1", "rules": [{"action": "disallow", "os": {"name": "windows"}}]})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(library_applies(library_from(c.library)), c.applies);
  }
}

// The lookup goes from the linux entry under natives to a classifier key, and from that key to the
// artifact; a gap at either step gives null. Every ${arch} in the key becomes 64, so
// "n-${arch}-${arch}" looks up "n-64-64".
TEST(NativesArtifact, WorkedCases) {
  struct Case {
    const char* library;
    const char* expected_url;  // null: none
  };
  const Case cases[] = {
      {R"({"name": "a:b:1", "downloads": {"classifiers": {"natives-linux": {"url": "L"}}}})", nullptr},
      {R"({"name": "a:b:1", "natives": {"windows": "natives-windows"},
           "downloads": {"classifiers": {"natives-windows": {"url": "W"}}}})",
       nullptr},
      {R"({"name": "a:b:1", "natives": {"linux": "natives-linux"},
           "downloads": {"classifiers": {"natives-linux": {"url": "L"}, "natives-osx": {"url": "O"}}}})",
       "L"},
      {R"({"name": "a:b:1", "natives": {"linux": "natives-linux-${arch}"},
           "downloads": {"classifiers": {"natives-linux-64": {"url": "L64"}, "natives-linux-32": {"url": "L32"}}}})",
       "L64"},
      {R"({"name": "a:b:1", "natives": {"linux": "n-${arch}-${arch}"},
           "downloads": {"classifiers": {"n-64-64": {"url": "twice"}}}})",
       "twice"},
      {R"({"name": "a:b:1", "natives": {"linux": "natives-linux"},
           "downloads": {"classifiers": {"natives-osx": {"url": "O"}}}})",
       nullptr},
      {R"({"name": "a:b:1", "natives": {"linux": "natives-linux"}})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    // Held in a variable because the artifact points into it; with a temporary the pointer would
    // dangle.
    const Library library = library_from(c.library);
    const Artifact* artifact = natives_artifact(library);
    if (c.expected_url == nullptr) {
      EXPECT_EQ(artifact, nullptr);
    } else {
      ASSERT_NE(artifact, nullptr);
      EXPECT_EQ(artifact->url, c.expected_url);
      // The result refers into the library, not to a copy.
      bool points_into = false;
      // Compares addresses, since an equal copy would pass a comparison of values.
      for (const auto& [key, listed] : library.downloads.classifiers) points_into |= &listed == artifact;
      EXPECT_TRUE(points_into);
    }
  }
}
