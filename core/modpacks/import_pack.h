#pragma once
// A modpack or another launcher's instance turned into a new instance: its
// record, its downloaded files, its override files and its content.json. A
// failed or stopped import leaves no instance behind.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/instances/instance.h"
#include "core/instances/instance_changes.h"
#include "core/launcher.h"
#include "core/modpacks/import_plan.h"
#include "core/progress.h"

namespace launcher_core {

// A CurseForge file whose author does not let other programs download it.
struct MissingFile {
  std::string name;
  std::string page;
  bool operator==(const MissingFile&) const = default;
};

struct Imported {
  Instance instance;  // as created, before the import added anything
  std::vector<MissingFile> missing;
};

nlohmann::ordered_json imported_to_json(const Imported& imported);

// The plan's name trimmed and cut to 48 characters, or the game version when
// nothing is left.
std::string import_instance_name(const ImportPlan& plan);

// Reads the source, creates the instance and fills it. Progress: preparing,
// then the downloads' checking and downloading, then finishing.
Result<Imported> import_pack(const Launcher& launcher, const std::filesystem::path& path,
                             const ProgressFn& progress, std::stop_token stop = {},
                             const LoaderResolver& resolve = {});

}  // namespace launcher_core
