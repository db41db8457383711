#pragma once
// The kinds of command arguments, as the command table names them. States and
// the application handle come from the call's context; every other kind is a
// key of the call's JSON object.

#include <cstdint>
#include <string_view>

namespace vantorel {

enum class ArgKind : std::uint8_t {
  Launcher,
  Jobs,
  App,
  Text,
  OptionalText,
  Flag,
  Whole,
  OptionalWhole,
  TextList,
  Path,
  PathList,
  LoaderKindWord,
  ContentKindWord,
  ImageSlotWord,
  SkinModelWord,
  FolderKindWord,
  SettingsRecord,
  UpdateRecord,
  ThemeRecord,
  AnyJson,
};

struct ArgSpec {
  ArgKind kind = ArgKind::Text;
  std::string_view key;  // the JSON key; the state's name for the context kinds
};

constexpr bool is_context_kind(ArgKind kind) {
  return kind == ArgKind::Launcher || kind == ArgKind::Jobs || kind == ArgKind::App;
}

// The table's spelling of each argument.
namespace arg {
constexpr ArgSpec launcher() {
  return {ArgKind::Launcher, "launcher"};
}
constexpr ArgSpec jobs() {
  return {ArgKind::Jobs, "jobs"};
}
constexpr ArgSpec app() {
  return {ArgKind::App, "app"};
}
constexpr ArgSpec text(std::string_view key) {
  return {ArgKind::Text, key};
}
constexpr ArgSpec optional_text(std::string_view key) {
  return {ArgKind::OptionalText, key};
}
constexpr ArgSpec flag(std::string_view key) {
  return {ArgKind::Flag, key};
}
constexpr ArgSpec whole(std::string_view key) {
  return {ArgKind::Whole, key};
}
constexpr ArgSpec optional_whole(std::string_view key) {
  return {ArgKind::OptionalWhole, key};
}
constexpr ArgSpec text_list(std::string_view key) {
  return {ArgKind::TextList, key};
}
constexpr ArgSpec path(std::string_view key) {
  return {ArgKind::Path, key};
}
constexpr ArgSpec path_list(std::string_view key) {
  return {ArgKind::PathList, key};
}
constexpr ArgSpec loader_kind(std::string_view key) {
  return {ArgKind::LoaderKindWord, key};
}
constexpr ArgSpec content_kind(std::string_view key) {
  return {ArgKind::ContentKindWord, key};
}
constexpr ArgSpec image_slot(std::string_view key) {
  return {ArgKind::ImageSlotWord, key};
}
constexpr ArgSpec skin_model(std::string_view key) {
  return {ArgKind::SkinModelWord, key};
}
constexpr ArgSpec folder_kind(std::string_view key) {
  return {ArgKind::FolderKindWord, key};
}
constexpr ArgSpec settings_record(std::string_view key) {
  return {ArgKind::SettingsRecord, key};
}
constexpr ArgSpec update_record(std::string_view key) {
  return {ArgKind::UpdateRecord, key};
}
constexpr ArgSpec theme_record(std::string_view key) {
  return {ArgKind::ThemeRecord, key};
}
constexpr ArgSpec any_json(std::string_view key) {
  return {ArgKind::AnyJson, key};
}
}  // namespace arg

}  // namespace vantorel
