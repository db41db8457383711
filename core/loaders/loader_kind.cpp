/*
 * Converts loader kinds to and from their words, all through the table kLoaderKindWords, so output
 * and input agree.
 */
#include "core/loaders/loader_kind.h"

#include "core/json/read.h"

namespace launcher_core {

std::string_view loader_kind_word(LoaderKind kind) { return kLoaderKindWords.word(kind); }

std::optional<LoaderKind> loader_kind_from_word(std::string_view word) {
  return kLoaderKindWords.from_word(word);
}

nlohmann::json loader_kind_name(LoaderKind kind) { return std::string(loader_kind_word(kind)); }

// A value that is not a string fails as a wrong type, an unlisted string as an unknown variant.
Result<LoaderKind> read_loader_kind(const json::Value& value) {
  if (!value.is_string()) return fail(json::invalid_type(value, "enum LoaderKind"));
  if (auto kind = loader_kind_from_word(value.text)) return *kind;
  return fail(json::unknown_variant(value, kLoaderKindWords.words));
}

}  // namespace launcher_core
