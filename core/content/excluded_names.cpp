#include "core/content/excluded_names.h"

#include <algorithm>
#include <array>

namespace launcher_core {

namespace {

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

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

bool is_excluded_name(std::string_view name) {
  return std::any_of(kExcludedNames.begin(), kExcludedNames.end(),
                     [name](std::string_view excluded) { return ascii_iequals(name, excluded); });
}

}  // namespace launcher_core
