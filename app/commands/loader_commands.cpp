#include "app/commands/loader_commands.h"

namespace vantorel::commands {

BodyResult loader_versions(const Launcher&, launcher_core::LoaderKind, const std::string&) {
  return not_available("loader_versions");
}

}  // namespace vantorel::commands
