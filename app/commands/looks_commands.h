#pragma once
// Command bodies: skins, capes and the looks of instances.
// Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/commands/command_body.h"
#include "core/accounts/account_services.h"
#include "core/closet/skin_model.h"
#include "core/instances/theme.h"
#include "core/theme/image_slot.h"

namespace vantorel::commands {

// An instance's look as save_theme receives it from the page.
using ThemeArg = launcher_core::Theme;

Result<ThemeArg> read_record(std::type_identity<ThemeArg>, const launcher_core::json::Value& value);

BodyResult wardrobe(const Launcher& launcher);
BodyResult pick_skin(const AppHandle& app);
BodyResult wear_skin(const Launcher& launcher, launcher_core::SkinModel model, const std::string& image);
BodyResult texture(const Launcher& launcher, const std::string& url);
BodyResult saved_skins(const Launcher& launcher);
BodyResult save_skin(const Launcher& launcher, const std::optional<std::string>& id, const std::string& name,
                     launcher_core::SkinModel model, const std::string& image);
BodyResult delete_skin(const Launcher& launcher, const std::string& id);
BodyResult change_skin_model(const Launcher& launcher, launcher_core::SkinModel model);
BodyResult choose_cape(const Launcher& launcher, const std::optional<std::string>& cape);
BodyResult save_theme(const Launcher& launcher, const std::string& id, const ThemeArg& theme);
BodyResult pick_theme_image(const Launcher& launcher, const std::string& id, launcher_core::ImageSlot slot,
                            const AppHandle& app);
BodyResult clear_theme_image(const Launcher& launcher, const std::string& id, launcher_core::ImageSlot slot);

// The profile bodies with their account services given: the program's
// keyring, configuration and clock, or a test's.
BodyResult wardrobe_using(const Launcher& launcher, const launcher_core::AccountServices& services);
BodyResult wear_skin_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                           launcher_core::SkinModel model, const std::string& image);
BodyResult change_skin_model_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                                   launcher_core::SkinModel model);
BodyResult choose_cape_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                             const std::optional<std::string>& cape);

}  // namespace vantorel::commands
