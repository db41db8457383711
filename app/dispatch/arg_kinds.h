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

struct ArgDef {
  ArgKind kind = ArgKind::Text;
  std::string_view key;  // the JSON key; the state's name for the context kinds
};

constexpr bool is_context_kind(ArgKind kind) {
  return kind == ArgKind::Launcher || kind == ArgKind::Jobs || kind == ArgKind::App;
}

// The table's spelling of each argument.
namespace arg {
constexpr ArgDef launcher() {
  return {ArgKind::Launcher, "launcher"};
}
constexpr ArgDef jobs() {
  return {ArgKind::Jobs, "jobs"};
}
constexpr ArgDef app() {
  return {ArgKind::App, "app"};
}
constexpr ArgDef text(std::string_view key) {
  return {ArgKind::Text, key};
}
constexpr ArgDef optional_text(std::string_view key) {
  return {ArgKind::OptionalText, key};
}
constexpr ArgDef flag(std::string_view key) {
  return {ArgKind::Flag, key};
}
constexpr ArgDef whole(std::string_view key) {
  return {ArgKind::Whole, key};
}
constexpr ArgDef optional_whole(std::string_view key) {
  return {ArgKind::OptionalWhole, key};
}
constexpr ArgDef text_list(std::string_view key) {
  return {ArgKind::TextList, key};
}
constexpr ArgDef path(std::string_view key) {
  return {ArgKind::Path, key};
}
constexpr ArgDef path_list(std::string_view key) {
  return {ArgKind::PathList, key};
}
constexpr ArgDef loader_kind(std::string_view key) {
  return {ArgKind::LoaderKindWord, key};
}
constexpr ArgDef content_kind(std::string_view key) {
  return {ArgKind::ContentKindWord, key};
}
constexpr ArgDef image_slot(std::string_view key) {
  return {ArgKind::ImageSlotWord, key};
}
constexpr ArgDef skin_model(std::string_view key) {
  return {ArgKind::SkinModelWord, key};
}
constexpr ArgDef folder_kind(std::string_view key) {
  return {ArgKind::FolderKindWord, key};
}
constexpr ArgDef settings_record(std::string_view key) {
  return {ArgKind::SettingsRecord, key};
}
constexpr ArgDef update_record(std::string_view key) {
  return {ArgKind::UpdateRecord, key};
}
constexpr ArgDef theme_record(std::string_view key) {
  return {ArgKind::ThemeRecord, key};
}
constexpr ArgDef any_json(std::string_view key) {
  return {ArgKind::AnyJson, key};
}
}  // namespace arg

}  // namespace vantorel
