#pragma once
// Prism Launcher and MultiMC instances: mmc-pack.json lists the components
// (the game, a loader, libraries) and instance.cfg holds the display name.
// Shared by instance folders and by instance archives.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/modpacks/import_plan.h"

namespace launcher_core {

struct PrismComponent {
  std::string uid;
  std::optional<std::string> version;
};

// The components of an mmc-pack.json; Data with the JSON reader's message.
Result<std::vector<PrismComponent>> parse_prism_pack(std::string_view text);

// The value of the first "name=" line, untrimmed; empty when there is none.
std::string instance_cfg_name(std::string_view cfg);

// The plan of a Prism/MultiMC instance whose files come from `source`.
// UnknownPack when no component names the game with a version.
Result<ImportPlan> read_prism_instance(const std::vector<PrismComponent>& components, std::string_view cfg,
                                       OverrideSource source);

}  // namespace launcher_core
