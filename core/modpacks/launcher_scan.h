#pragma once
// Finding other launchers' instances: the folders where known launchers keep
// them, and any folder the user points at. Only reads.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

struct FoundInstance {
  std::string name;
  std::string minecraft;
  LoaderKind loader = LoaderKind::Vanilla;
  std::string path;  // the instance folder, as the import command takes it
};

struct FoundLauncher {
  std::string name;
  std::vector<FoundInstance> instances;  // never empty
};

// The folder read as one instance, named by its folder when it names itself
// nothing but white space.
Result<FoundInstance> found_instance(const std::filesystem::path& folder);

// The instances of one launcher folder, by app.db when one lies beside it,
// else by its sub-folders; sorted by lower-cased name.
std::vector<FoundInstance> scan_instances(const std::filesystem::path& launcher_folder);

// The known launcher folders under the data home and under HOME that hold
// instances, in the table's order. A missing base skips its rows.
std::vector<FoundLauncher> find_launchers(const std::optional<std::filesystem::path>& data_home,
                                          const std::optional<std::filesystem::path>& home);

// The instances of a folder, of its profiles/instances/Instances sub-folder,
// or the folder itself as one instance (whose failure is the answer).
Result<std::vector<FoundInstance>> look_into(const std::filesystem::path& folder);

nlohmann::ordered_json found_instance_to_json(const FoundInstance& instance);
nlohmann::ordered_json found_instances_to_json(const std::vector<FoundInstance>& instances);
nlohmann::ordered_json found_launchers_to_json(const std::vector<FoundLauncher>& launchers);

}  // namespace launcher_core
