#pragma once
// Reading one command argument from the call's JSON object. A refusal is the
// plain text the page receives: "invalid args `{key}` for command `{name}`:
// {reason}", where the reason names a missing key, a raw-bytes payload, or
// what the JSON reader found and expected.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/commands/looks_commands.h"
#include "app/commands/shell_commands.h"
#include "app/dispatch/command_context.h"
#include "core/closet/skin_model.h"
#include "core/content/content_kind.h"
#include "core/error.h"
#include "core/json/json_value.h"
#include "core/json/read.h"
#include "core/loaders/loader_kind.h"
#include "core/platform/folder_kind.h"
#include "core/theme/image_slot.h"

namespace vantorel {

// A value, or the refusal text of the call.
template <class T>
using ArgResult = std::expected<T, std::string>;

// The call's arguments, parsed once per call.
class CallArgs {
 public:
  explicit CallArgs(const CommandPayload& payload);

  // The value under the key (the later one when the key repeats), a null
  // pointer when absent, or the refusal for a payload that has no keys to read.
  ArgResult<const launcher_core::json::Value*> find(std::string_view command, std::string_view key) const;
  // As find, refusing an absent key.
  ArgResult<const launcher_core::json::Value*> require(std::string_view command, std::string_view key) const;

 private:
  bool bytes_ = false;
  std::optional<launcher_core::LauncherError> parse_error_;
  launcher_core::json::Value root_;
};

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
// "command {} missing required key {}"
std::string missing_key_reason(std::string_view command, std::string_view key);
// "command {} expected a value for key {} but the IPC call used a bytes payload"
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// The lower-case words of the kinds the page names by word.
template <class E>
struct KindWords;
template <>
struct KindWords<launcher_core::LoaderKind> {
  static constexpr std::size_t count = 5;
  static std::string_view word(launcher_core::LoaderKind k) { return launcher_core::loader_kind_word(k); }
  static std::optional<launcher_core::LoaderKind> from(std::string_view w) {
    return launcher_core::loader_kind_from_word(w);
  }
};
template <class E, std::size_t N, const launcher_core::WordEnum<E, N>& Table>
struct WordTableKindWords {
  static constexpr std::size_t count = N;
  static std::string_view word(E k) { return Table.word(k); }
  static std::optional<E> from(std::string_view w) { return Table.from_word(w); }
};
template <>
struct KindWords<launcher_core::ContentKind>
    : WordTableKindWords<launcher_core::ContentKind, 3, launcher_core::kContentKindWords> {};
template <>
struct KindWords<launcher_core::ImageSlot>
    : WordTableKindWords<launcher_core::ImageSlot, 4, launcher_core::kImageSlotWords> {};
template <>
struct KindWords<launcher_core::SkinModel>
    : WordTableKindWords<launcher_core::SkinModel, 2, launcher_core::kSkinModelWords> {};
template <>
struct KindWords<launcher_core::FolderKind>
    : WordTableKindWords<launcher_core::FolderKind, 3, launcher_core::kFolderKindWords> {};

template <class E>
launcher_core::Result<E> read_kind_word(const launcher_core::json::Value& value) {
  LC_TRY_ASSIGN(const std::string word, launcher_core::json::read_string(value));
  if (auto kind = KindWords<E>::from(word)) return *kind;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < KindWords<E>::count; ++i)
    words.push_back(KindWords<E>::word(static_cast<E>(i)));
  return std::unexpected(launcher_core::json::unknown_variant(value, words));
}

launcher_core::Result<std::filesystem::path> read_path(const launcher_core::json::Value& value);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value of one JSON-keyed argument kind, chosen by the type it reads into.
template <class T>
launcher_core::Result<T> read_value(const launcher_core::json::Value& value) {
  namespace json = launcher_core::json;
  if constexpr (std::is_same_v<T, std::string>) {
    return json::read_string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return json::read_bool(value);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return json::read_u32(value);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return json::read_list<std::string>(value, json::read_string);
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return read_path(value);
  } else if constexpr (std::is_same_v<T, std::vector<std::filesystem::path>>) {
    return json::read_list<std::filesystem::path>(value, read_path);
  } else if constexpr (std::is_same_v<T, launcher_core::SkinModel>) {
    return launcher_core::read_skin_model(value);
  } else if constexpr (std::is_same_v<T, launcher_core::ContentKind>) {
    return launcher_core::read_content_kind(value);
  } else if constexpr (std::is_same_v<T, launcher_core::ImageSlot>) {
    return launcher_core::read_image_slot(value);
  } else if constexpr (std::is_enum_v<T>) {
    return read_kind_word<T>(value);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return json::read_any(value);
  } else {
    return commands::read_record(std::type_identity<T>{}, value);
  }
}

// Reads the key as T; an optional T takes an absent key or null as none.
template <class T>
ArgResult<T> read_json_arg(const CallArgs& args, std::string_view command, std::string_view key) {
  if constexpr (IsOptional<T>::value) {
    auto found = args.find(command, key);
    if (!found) return std::unexpected(std::move(found).error());
    if (*found == nullptr || (*found)->is_null()) return T{};
    auto value = read_value<typename T::value_type>(**found);
    if (!value) return std::unexpected(invalid_args_text(key, command, value.error().message()));
    return T(std::move(*value));
  } else {
    auto found = args.require(command, key);
    if (!found) return std::unexpected(std::move(found).error());
    auto value = read_value<T>(**found);
    if (!value) return std::unexpected(invalid_args_text(key, command, value.error().message()));
    return std::move(*value);
  }
}

}  // namespace vantorel
