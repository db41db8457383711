#pragma once
// NeoForge numbers its versions after the game version they belong to:
// 20.4.237 is for 1.20.4, 21.0.0-beta for 1.21, and from game version 26 on
// the game's own numbers lead (26.1.2.5 is for 26.1.2).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher_core {

// The game version of a NeoForge version, or none when its first three parts
// are not numbers or the first is 0.
std::optional<std::string> neoforge_minecraft_version(std::string_view version);

// One part of a version split at "." and "-": an optional "+", then decimal
// digits that fit 32 bits.
struct VersionParts {
  std::vector<std::string_view> parts;
  std::size_t next = 0;
};
enum class PartOutcome { End, Number, Failure };
struct NextPart {
  PartOutcome outcome = PartOutcome::End;
  std::uint32_t number = 0;
};
NextPart next_version_number(VersionParts& parts);

}  // namespace launcher_core
