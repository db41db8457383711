/*
 * Lists the instances other launchers keep on disk and renders the lists as JSON. find_launchers
 * walks a table of usual places and look_into starts from a given folder, but both rely on
 * scan_instances. That function uses the app database's rows when read_app_db delivers them, and
 * otherwise passes each directory entry to found_instance, which accepts whatever
 * read_instance_folder can read.
 */
#include "core/modpacks/launcher_scan.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "core/modpacks/app_database.h"
#include "core/modpacks/instance_folder.h"
#include "core/text/lower_case.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

// Selects which of the two optional folders given to find_launchers a table row is joined to.
enum class Base { DataHome, Home };

struct KnownLauncher {
  std::string_view name;
  Base base;
  std::string_view folder;
};

// Rows are visited in this order and each stands alone: a launcher with instances both under the
// data home and under .var/app appears twice in the result, under the same name.
constexpr std::array kKnownLaunchers{
    KnownLauncher{"Modrinth", Base::DataHome, "ModrinthApp/profiles"},
    KnownLauncher{"Prism", Base::DataHome, "PrismLauncher/instances"},
    KnownLauncher{"MultiMC", Base::DataHome, "multimc/instances"},
    KnownLauncher{"ATLauncher", Base::DataHome, "atlauncher/instances"},
    KnownLauncher{"CurseForge", Base::Home, "Documents/curseforge/minecraft/Instances"},
    KnownLauncher{"Modrinth", Base::Home, ".var/app/com.modrinth.ModrinthApp/data/ModrinthApp/profiles"},
    KnownLauncher{"Prism", Base::Home,
                  ".var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher/instances"},
    KnownLauncher{"ATLauncher", Base::Home, ".var/app/com.atlauncher.ATLauncher/data/instances"},
};

// look_into tries these in turn and stops at the first that yields instances. The last two differ
// only in case, which matters on a case-sensitive file system.
constexpr std::array<std::string_view, 3> kLauncherSubfolders{"profiles", "instances", "Instances"};

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

Result<FoundInstance> found_instance(const fs::path& folder) {
  LC_TRY_ASSIGN(const ImportPlan plan, read_instance_folder(folder));
  FoundInstance found;
  found.name = std::string(trim_unicode_space(plan.name));
  if (found.name.empty()) found.name = utf8_lossy(without_trailing_separator(folder).filename().string());
  found.minecraft = plan.minecraft;
  found.loader = plan.loader;
  // nlohmann's dump throws by default on text that is not valid UTF-8, while a path may hold
  // arbitrary bytes, hence the conversion.
  found.path = utf8_lossy(folder.string());
  return found;
}

std::vector<FoundInstance> scan_instances(const fs::path& launcher_folder) {
  std::vector<FoundInstance> found;
  // A database that was read settles the matter even when it has no rows: the sub-folders are then
  // not searched.
  if (const auto rows = read_app_db(launcher_folder)) {
    for (const AppDbRow& row : *rows) {
      const fs::path path = launcher_folder / row.path;
      // A row can outlive its folder, so rows whose folder is gone are left out.
      if (!is_folder(path)) continue;
      found.push_back({row.name, row.minecraft, row.loader, utf8_lossy(path.string())});
    }
  } else {
    std::error_code ec;
    // Errors end the loop without being reported: a folder that cannot be opened gives an empty
    // list, and a failure midway keeps what was found so far. Entries that are no instances are
    // dropped silently.
    for (fs::directory_iterator it(launcher_folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (auto instance = found_instance(it->path())) found.push_back(std::move(*instance));
    }
  }
  std::vector<std::pair<std::string, FoundInstance>> keyed;
  keyed.reserve(found.size());
  // The lower-cased key is computed once per instance, not in each comparison. Moving the instance
  // in the same call is sound because std::move is only a cast, and the name has been read before
  // the pair is constructed.
  for (auto& instance : found) keyed.emplace_back(unicode_lower(instance.name), std::move(instance));
  // Stable, so names that differ only in case, such as "Foo" and "foo", stay in the order they
  // were found.
  std::ranges::stable_sort(keyed, {}, [](const auto& entry) -> const std::string& { return entry.first; });
  std::vector<FoundInstance> sorted;
  sorted.reserve(keyed.size());
  for (auto& entry : keyed) sorted.push_back(std::move(entry.second));
  return sorted;
}

std::vector<FoundLauncher> find_launchers(const std::optional<fs::path>& data_home,
                                          const std::optional<fs::path>& home) {
  std::vector<FoundLauncher> launchers;
  for (const KnownLauncher& known : kKnownLaunchers) {
    const std::optional<fs::path>& base = known.base == Base::DataHome ? data_home : home;
    if (!base) continue;
    auto instances = scan_instances(*base / known.folder);
    if (instances.empty()) continue;
    launchers.push_back({std::string(known.name), std::move(instances)});
  }
  return launchers;
}

Result<std::vector<FoundInstance>> look_into(const fs::path& folder) {
  // The first level that has instances is the answer; results of the folder and its sub-folders
  // are not merged.
  if (auto found = scan_instances(folder); !found.empty()) return found;
  for (const std::string_view sub : kLauncherSubfolders) {
    if (auto found = scan_instances(folder / sub); !found.empty()) return found;
  }
  LC_TRY_ASSIGN(FoundInstance single, found_instance(folder));
  return std::vector<FoundInstance>{std::move(single)};
}

nlohmann::ordered_json found_instance_to_json(const FoundInstance& instance) {
  nlohmann::ordered_json out;
  out["name"] = instance.name;
  out["minecraft"] = instance.minecraft;
  out["loader"] = loader_kind_word(instance.loader);
  out["path"] = instance.path;
  return out;
}

nlohmann::ordered_json found_instances_to_json(const std::vector<FoundInstance>& instances) {
  // Created as an array explicitly, since a default-constructed value is null and an empty list
  // would then be written as null instead of [].
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& instance : instances) out.push_back(found_instance_to_json(instance));
  return out;
}

nlohmann::ordered_json found_launchers_to_json(const std::vector<FoundLauncher>& launchers) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& launcher : launchers) {
    nlohmann::ordered_json entry;
    entry["name"] = launcher.name;
    entry["instances"] = found_instances_to_json(launcher.instances);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace launcher_core
