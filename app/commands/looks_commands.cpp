/*
 * Serves the commands for skins, capes, the saved skin closet and instance themes. Profile
 * commands go through a _using form with account services and end in wardrobe_reply, so they
 * answer the whole wardrobe. Closet and theme commands work on the data directory and need no
 * account. The two picking commands share pick_one_file, then pass the chosen path to the core.
 */
#include "app/commands/looks_commands.h"

#include "core/accounts/skins/profile_requests.h"
#include "core/closet/closet.h"
#include "core/fs/files.h"
#include "core/theme/theme_images.h"

namespace vantorel::commands {

namespace lc = launcher_core;

namespace {

// For core calls that report only success or failure: success becomes JSON null, and the error is
// carried over unchanged.
BodyResult null_or(const launcher_core::Status& status) {
  if (!status) return std::unexpected(status.error());
  return nullptr;
}

// The one file the user chose in an open dialog, or none when the dialog was
// cancelled or answered something that is not a local path.
Result<std::optional<std::filesystem::path>> pick_one_file(const AppHandle& app, const FileFilter& filter) {
  // A missing dialog service is an error, while a cancelled dialog is a success holding an empty
  // optional. Callers therefore check the failure first and the optional second.
  if (!app.dialogs) return lc::fail(lc::LauncherError::io_message("no file dialog is available"));
  const auto chosen = app.dialogs->open_files("", {filter}, false);
  // The empty test must stay on the left, because front() on an empty vector is undefined
  // behaviour.
  if (chosen.empty() || !chosen.front().is_absolute()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>(chosen.front());
}

// Shared ending of the profile commands, so the page gets the same form after fetching, wearing,
// changing the model or choosing a cape.
BodyResult wardrobe_reply(const Result<lc::Wardrobe>& wardrobe) {
  if (!wardrobe) return std::unexpected(wardrobe.error());
  return lc::wardrobe_to_json(*wardrobe);
}

}  // namespace

// The unnamed tag carries no data. It lets the wanted type pick this overload, since overloads
// cannot differ by return type alone.
Result<ThemeArg> read_record(std::type_identity<ThemeArg>, const launcher_core::json::Value& value) {
  return lc::read_theme(value);
}

BodyResult wardrobe(const Launcher& launcher) {
  return wardrobe_using(launcher, lc::AccountServices::system());
}

BodyResult wardrobe_using(const Launcher& launcher, const lc::AccountServices& services) {
  return wardrobe_reply(lc::fetch_wardrobe(launcher, services));
}
BodyResult pick_skin(const AppHandle& app) {
  // Built on the first call and shared by later ones; it is never changed.
  static const FileFilter kPng{"PNG", {"png"}};
  LC_TRY_ASSIGN(const auto chosen, pick_one_file(app, kPng));
  // Null tells the page that nothing was chosen, which is not a failure.
  if (!chosen) return nullptr;
  LC_TRY_ASSIGN(const lc::PickedSkin skin, lc::picked_skin(*chosen));
  return lc::picked_skin_to_json(skin);
}
BodyResult wear_skin(const Launcher& launcher, launcher_core::SkinModel model, const std::string& image) {
  return wear_skin_using(launcher, lc::AccountServices::system(), model, image);
}

BodyResult wear_skin_using(const Launcher& launcher, const lc::AccountServices& services,
                           launcher_core::SkinModel model, const std::string& image) {
  return wardrobe_reply(lc::wear_skin(launcher, services, model, image));
}

BodyResult texture(const Launcher& launcher, const std::string& url) {
  LC_TRY_ASSIGN(const std::string data_url, lc::fetch_texture(launcher, url));
  // The texture travels as one JSON string.
  return data_url;
}
BodyResult saved_skins(const Launcher& launcher) {
  LC_TRY_ASSIGN(const auto list, lc::read_closet(launcher.data_dir()));
  // The stored list is not the answer by itself: it is combined with the data directory to make
  // the entries the page receives.
  return lc::saved_skins_to_json(lc::saved_skin_entries(list, launcher.data_dir()));
}

BodyResult save_skin(const Launcher& launcher, const std::optional<std::string>& id, const std::string& name,
                     launcher_core::SkinModel model, const std::string& image) {
  // Answers the string store_skin gives back, whether or not the caller supplied an id.
  LC_TRY_ASSIGN(const std::string saved, lc::store_skin(launcher.data_dir(), id, name, model, image));
  return saved;
}

BodyResult delete_skin(const Launcher& launcher, const std::string& id) {
  return null_or(lc::delete_saved_skin(launcher.data_dir(), id));
}
BodyResult change_skin_model(const Launcher& launcher, launcher_core::SkinModel model) {
  return change_skin_model_using(launcher, lc::AccountServices::system(), model);
}

BodyResult change_skin_model_using(const Launcher& launcher, const lc::AccountServices& services,
                                   launcher_core::SkinModel model) {
  return wardrobe_reply(lc::change_skin_model(launcher, services, model));
}

BodyResult choose_cape(const Launcher& launcher, const std::optional<std::string>& cape) {
  return choose_cape_using(launcher, lc::AccountServices::system(), cape);
}

BodyResult choose_cape_using(const Launcher& launcher, const lc::AccountServices& services,
                             const std::optional<std::string>& cape) {
  // An absent cape goes on as an empty optional, so the core can tell it from a cape that was
  // named.
  return wardrobe_reply(lc::choose_cape(launcher, services, cape));
}
// The theme arrives already typed; read_record is where the page's JSON becomes one, so malformed
// input fails there.
BodyResult save_theme(const Launcher& launcher, const std::string& id, const ThemeArg& theme) {
  return null_or(lc::save_theme_of(launcher.data_dir(), id, theme));
}

BodyResult pick_theme_image(const Launcher& launcher, const std::string& id, launcher_core::ImageSlot slot,
                            const AppHandle& app) {
  static const FileFilter kPictures{"PNG, JPG, WebP, GIF", {"png", "jpg", "jpeg", "webp", "gif"}};
  LC_TRY_ASSIGN(const auto chosen, pick_one_file(app, kPictures));
  // False means that no image was picked and the theme was left alone; true is answered only once
  // the image has been set.
  if (!chosen) return false;
  LC_TRY(lc::set_theme_image(launcher.data_dir(), id, slot, *chosen));
  return true;
}

BodyResult clear_theme_image(const Launcher& launcher, const std::string& id, launcher_core::ImageSlot slot) {
  // The same core call that pick_theme_image uses, with no path, which empties the slot.
  return null_or(lc::set_theme_image(launcher.data_dir(), id, slot, std::nullopt));
}

}  // namespace vantorel::commands
