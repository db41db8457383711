/*
 * Answers the versions of one loader for one Minecraft version as a JSON array, in the core's
 * order.
 */
#include "app/commands/loader_commands.h"

#include "core/loaders/loader_versions.h"

namespace vantorel::commands {

BodyResult loader_versions(const Launcher& launcher, launcher_core::LoaderKind loader,
                           const std::string& minecraft) {
  LC_TRY_ASSIGN(const std::vector<std::string> versions,
                launcher_core::list_loader_versions(launcher, loader, minecraft));
  // Parentheses matter: braces could wrap the array in another one.
  return nlohmann::ordered_json(versions);
}

}  // namespace vantorel::commands
