#include "app/commands/looks_commands.h"

#include "core/json/read.h"

namespace vantorel::commands {

Result<ThemeArg> read_record(std::type_identity<ThemeArg>, const launcher_core::json::Value& value) {
  if (!value.is_object()) return std::unexpected(launcher_core::json::invalid_type(value, "struct Theme"));
  return ThemeArg{value};
}

BodyResult wardrobe(const Launcher&) {
  return not_available("wardrobe");
}
BodyResult pick_skin(const AppHandle&) {
  return not_available("pick_skin");
}
BodyResult wear_skin(const Launcher&, launcher_core::SkinModel, const std::string&) {
  return not_available("wear_skin");
}
BodyResult texture(const Launcher&, const std::string&) {
  return not_available("texture");
}
BodyResult saved_skins(const Launcher&) {
  return not_available("saved_skins");
}
BodyResult save_skin(const Launcher&, const std::optional<std::string>&, const std::string&,
                     launcher_core::SkinModel, const std::string&) {
  return not_available("save_skin");
}
BodyResult delete_skin(const Launcher&, const std::string&) {
  return not_available("delete_skin");
}
BodyResult change_skin_model(const Launcher&, launcher_core::SkinModel) {
  return not_available("change_skin_model");
}
BodyResult choose_cape(const Launcher&, const std::optional<std::string>&) {
  return not_available("choose_cape");
}
BodyResult save_theme(const Launcher&, const std::string&, const ThemeArg&) {
  return not_available("save_theme");
}
BodyResult pick_theme_image(const Launcher&, const std::string&, launcher_core::ImageSlot, const AppHandle&) {
  return not_available("pick_theme_image");
}
BodyResult clear_theme_image(const Launcher&, const std::string&, launcher_core::ImageSlot) {
  return not_available("clear_theme_image");
}

}  // namespace vantorel::commands
