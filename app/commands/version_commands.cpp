#include "app/commands/version_commands.h"

namespace vantorel::commands {

BodyResult game_versions(const Launcher&) {
  return not_available("game_versions");
}
BodyResult clean_up(const Launcher&) {
  return not_available("clean_up");
}

}  // namespace vantorel::commands
