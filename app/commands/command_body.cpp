/*
 * Formats the command's name into a NotFound failure that a body can return directly as its own
 * answer.
 */
#include "app/commands/command_body.h"

#include <fmt/format.h>

namespace vantorel::commands {

BodyResult not_available(std::string_view command) {
  return launcher_core::fail(launcher_core::ErrorKind::NotFound,
                             fmt::format("the command {} is not available yet", command));
}

}  // namespace vantorel::commands
