/*
 * Builds the command line for a presence process and spawns it for a given game pid. The shorter
 * start_presence finds this program's own path and hands over to the longer one, which gets its
 * arguments from presence_arguments. Failures come back as false, not as an error.
 */
#include "core/launch/presence_start.h"

#include "core/platform/process_spawn.h"

namespace launcher_core::launch {

namespace {

struct PresenceTexts {
  const char* private_instance;
  const char* label;
};

PresenceTexts texts_for(const Settings& settings) {
  // An unset language counts as Spanish. The match is exact, so "es" gives Spanish while "en" or
  // "es-MX" gives English.
  if (!settings.language || *settings.language == "es") {
    return {"Instancia privada", "Dejar de mostrar en Discord"};
  }
  return {"Private instance", "Stop showing on Discord"};
}

}  // namespace

std::vector<std::string> presence_arguments(const Settings& settings, const Instance& instance,
                                            std::uint32_t pid) {
  const PresenceTexts texts = texts_for(settings);
  // Both conditions are needed: an instance without remote data shows its own name, as does a
  // remote one with any other visibility.
  const bool hidden = instance.remote && instance.remote->visibility == "private";
  return {"--presence", std::to_string(pid), hidden ? texts.private_instance : instance.name,
          "Minecraft " + instance.minecraft, texts.label};
}

bool start_presence(const std::filesystem::path& program, const Settings& settings, const Instance& instance,
                    std::uint32_t pid) {
  SpawnRequest request;
  request.program = program;
  request.args = presence_arguments(settings, instance, pid);
  request.in = StreamTarget::inherit();
  auto started = spawn_process(request);
  if (!started) return false;
  // Released at once: a background waiter collects it when it ends.
  const SpawnedChild released(*started);
  return true;
}

bool start_presence(const Settings& settings, const Instance& instance, std::uint32_t pid) {
  const auto program = own_executable();
  return program && start_presence(*program, settings, instance, pid);
}

}  // namespace launcher_core::launch
