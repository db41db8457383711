/*
 * Recognises loaders from their lower-cased words and splits tags such as "forge-47.2.0" at the
 * first dash, so the version part may contain further dashes.
 */
#include "core/modpacks/loader_tags.h"

#include <array>

#include "core/text/lower_case.h"

namespace launcher_core {

std::optional<LoaderKind> parse_loader_kind(std::string_view word) {
  static constexpr std::array kKinds{LoaderKind::Fabric, LoaderKind::Forge, LoaderKind::Neoforge,
                                     LoaderKind::Quilt};
  const std::string lowered = unicode_lower(word);
  for (const LoaderKind kind : kKinds) {
    if (lowered == loader_kind_word(kind)) return kind;
  }
  return std::nullopt;
}

std::pair<LoaderKind, std::optional<std::string>> parse_loader_tag(const std::optional<std::string>& tag,
                                                                   std::string_view game_version) {
  if (!tag) return {LoaderKind::Vanilla, std::nullopt};
  const std::size_t dash = tag->find('-');
  if (dash == std::string::npos) return {LoaderKind::Vanilla, std::nullopt};
  const auto kind = parse_loader_kind(std::string_view(*tag).substr(0, dash));
  if (!kind) return {LoaderKind::Vanilla, std::nullopt};

  std::string_view version = std::string_view(*tag).substr(dash + 1);
  // The dash belongs to both patterns, so only a whole repetition is cut: for 1.20.1,
  // "47.2.0-1.20.1" becomes "47.2.0", while "1.20.10-5" stays as it is. It also keeps the patterns
  // non-empty, so each pass shortens the version and the loops end.
  const std::string leading = std::string(game_version) + "-";
  const std::string trailing = "-" + std::string(game_version);
  while (version.starts_with(leading)) version.remove_prefix(leading.size());
  while (version.ends_with(trailing)) version.remove_suffix(trailing.size());
  return {*kind, std::string(version)};
}

}  // namespace launcher_core
