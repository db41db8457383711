#include "core/minecraft/cleanup.h"

namespace launcher_core {

void spawn_clean_up(const Launcher& /*launcher*/) {}

}  // namespace launcher_core
