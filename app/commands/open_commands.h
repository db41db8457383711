#pragma once
// Command bodies that hand something to the desktop: a web page from the
// allowed list, the game's store page, or one of the launcher's folders.

#include <optional>
#include <string>

#include "app/commands/command_body.h"
#include "core/platform/folder_kind.h"

namespace vantorel::commands {

BodyResult open_page(const std::string& address, const AppHandle& app);
BodyResult open_store(const AppHandle& app);
BodyResult open_folder(const Launcher& launcher, launcher_core::FolderKind folder,
                       const std::optional<std::string>& id, const AppHandle& app);

// The folder open_folder opens: NotFound when it is not an existing directory.
// Creates nothing but the logs folder of a joined instance.
Result<std::filesystem::path> folder_to_open(const Launcher& launcher, launcher_core::FolderKind folder,
                                             const std::string& id);

}  // namespace vantorel::commands
