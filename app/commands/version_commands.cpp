/*
 * Answers the list of game versions, in the order list_game_versions gives them, and the amount
 * freed by a clean-up, each as JSON.
 */
#include "app/commands/version_commands.h"

#include "core/install/cleanup.h"
#include "core/install/game_versions.h"

namespace vantorel::commands {

BodyResult game_versions(const Launcher& launcher) {
  LC_TRY_ASSIGN(const auto versions, launcher_core::install::list_game_versions(launcher));
  // Starting from array() makes an empty list answer [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& version : versions) list.push_back(launcher_core::install::game_version_to_json(version));
  return list;
}

BodyResult clean_up(const Launcher& launcher) {
  LC_TRY_ASSIGN(const std::uint64_t freed, launcher_core::install::clean_up(launcher));
  return nlohmann::ordered_json(freed);
}

}  // namespace vantorel::commands
