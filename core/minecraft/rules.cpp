/*
 * Decides which libraries and rule-bound items of a version document apply on 64-bit x86 Linux. A
 * rule matches when both its system condition and its feature conditions hold, and rules_allow
 * turns a list of such matches into one answer. library_applies adds a filter on the name, and
 * natives_artifact picks the matching native download. The functions keep no state.
 */
#include "core/minecraft/rules.h"

#include <algorithm>
#include <string_view>

namespace launcher_core::minecraft {

namespace {

constexpr std::string_view kOsName = "linux";
constexpr std::string_view kNativesKey = "linux";
constexpr std::string_view kArchPlaceholder = "${arch}";
constexpr std::string_view kArchBits = "64";
// Libraries for other processors that some documents list without a rule.
constexpr std::string_view kForeignEndings[] = {"-arm64", "natives-windows-x86"};

// Absent fields set no condition, so an empty record holds. In a version range only an upper bound
// rules this system out.
bool os_holds(const Os& os) {
  if (os.name && *os.name != kOsName) return false;
  if (os.arch && *os.arch != "x64" && *os.arch != "x86_64") return false;
  // The system version is unknown here, so no version condition can hold.
  if (os.version) return false;
  if (os.version_range && os.version_range->max) return false;
  return true;
}

// A feature wanted as false must be missing from the enabled list. With nothing wanted, the
// condition holds.
bool features_hold(const TextMap<bool>& wanted, std::span<const std::string> enabled) {
  for (const auto& [name, value] : wanted) {
    const bool present = std::find(enabled.begin(), enabled.end(), name) != enabled.end();
    if (present != value) return false;
  }
  return true;
}

bool rule_matches(const Rule& rule, std::span<const std::string> features) {
  if (rule.os && !os_holds(*rule.os)) return false;
  return features_hold(rule.features, features);
}

}  // namespace

bool rules_allow(std::span<const Rule> rules, std::span<const std::string> features) {
  if (rules.empty()) return true;
  // Searching from the end makes the first match the deciding one. For "allow" followed by
  // "disallow on osx", the second rule does not match on Linux and the first allows.
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    if (rule_matches(*it, features)) return it->action == RuleAction::Allow;
  }
  return false;
}

bool library_applies(const Library& library) {
  const std::string_view name = library.name;
  // Checked before the rules, so an allow rule cannot bring such a library back.
  for (const std::string_view ending : kForeignEndings) {
    if (name.ends_with(ending)) return false;
  }
  return rules_allow(library.rules, {});
}

const Artifact* natives_artifact(const Library& library) {
  const auto entry = library.natives.find(kNativesKey);
  if (entry == library.natives.end()) return nullptr;
  std::string classifier = entry->second;
  // Turns "natives-linux-${arch}" into "natives-linux-64". The search resumes behind the inserted
  // text, so that text is not scanned again.
  for (std::size_t at = classifier.find(kArchPlaceholder); at != std::string::npos;
       at = classifier.find(kArchPlaceholder, at + kArchBits.size())) {
    classifier.replace(at, kArchPlaceholder.size(), kArchBits);
  }
  const auto found = library.downloads.classifiers.find(classifier);
  return found == library.downloads.classifiers.end() ? nullptr : &found->second;
}

}  // namespace launcher_core::minecraft
