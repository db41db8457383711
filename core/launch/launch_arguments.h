#pragma once
// Turning the argument lists of a version document into the plain texts of a
// command line: rule checks, "${name}" placeholders, the old single-text
// argument form, and the heap flags the launch sets itself.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/minecraft/version.h"

namespace launcher_core::launch {

// Placeholder name → value; names match exactly, case included.
using Placeholders = std::map<std::string, std::string, std::less<>>;

// The texts of one argument that apply with the given features enabled.
std::vector<std::string> argument_values(const minecraft::Argument& argument,
                                         std::span<const std::string> features);

// One pass from left to right: known "${name}" replaced, unknown ones and an
// unclosed "${" kept as written. Inserted values are never scanned again.
std::string substitute_placeholders(std::string_view text, const Placeholders& placeholders);

std::vector<std::string> collect_arguments(std::span<const minecraft::Argument> arguments,
                                           std::span<const std::string> features,
                                           const Placeholders& placeholders);
void extend_arguments(std::vector<std::string>& target, std::span<const minecraft::Argument> arguments,
                      std::span<const std::string> features, const Placeholders& placeholders);

// minecraftArguments split at every single space; empty pieces are kept, as
// the game reads its arguments by position.
void split_legacy_arguments(std::vector<std::string>& target, std::string_view text,
                            const Placeholders& placeholders);

// Appends the texts except those sizing the heap from the machine's memory:
// the launch sets the heap from the instance's memory instead.
void drop_heap_flags(std::vector<std::string>& target, std::span<const std::string> texts);

}  // namespace launcher_core::launch
