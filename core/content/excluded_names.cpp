/*
 * Decides from a fixed list whether a name is left out, comparing whole names without regard to
 * ASCII case.
 */
#include "core/content/excluded_names.h"

#include <algorithm>
#include <array>

#include "core/text/ascii.h"

namespace launcher_core {

namespace {

// The count must match the list: more names than the count do not compile, and too large a count
// leaves empty entries, which would match an empty name.
constexpr std::array<std::string_view, 13> kExcludedNames = {"screenshots",
                                                             "logs",
                                                             "crash-reports",
                                                             ".fabric",
                                                             ".mixin.out",
                                                             ".cache",
                                                             ".curseclient",
                                                             "instance.json",
                                                             "minecraftinstance.json",
                                                             "manifest.json",
                                                             "modlist.html",
                                                             "profileImage",
                                                             "launcher-errors.log"};

}  // namespace

// "LOGS" matches through "logs", while "logs.old" and "config/logs" do not, so callers pass one
// file or folder name and not a path.
bool is_excluded_name(std::string_view name) {
  return std::any_of(kExcludedNames.begin(), kExcludedNames.end(),
                     [name](std::string_view excluded) { return ascii_iequals(name, excluded); });
}

}  // namespace launcher_core
