/*
 * Builds the Modrinth index document in memory from an instance record and the list of files to be
 * downloaded.
 */
#include "core/modpacks/mrpack_index.h"

#include <optional>
#include <string_view>

namespace launcher_core {

namespace {

// The dependency key of a loader in a Modrinth pack; none for vanilla.
std::optional<std::string_view> loader_key(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::Fabric:
      return "fabric-loader";
    case LoaderKind::Forge:
      return "forge";
    case LoaderKind::Neoforge:
      return "neoforge";
    case LoaderKind::Quilt:
      return "quilt-loader";
    case LoaderKind::Vanilla:
      break;
  }
  return std::nullopt;
}

nlohmann::json file_object(const ServedFile& file) {
  // The braces become an object because each inner list is a pair starting with a string. The
  // single address goes through json::array so that "downloads" is a list even with one element.
  return {
      {"downloads", nlohmann::json::array({file.url})},
      {"env", {{"client", "required"}, {"server", "optional"}}},
      {"fileSize", file.size},
      {"hashes", {{"sha1", file.sha1}, {"sha512", file.sha512}}},
      {"path", file.path},
  };
}

}  // namespace

nlohmann::json mrpack_index(const Instance& instance, const std::vector<ServedFile>& files) {
  nlohmann::json dependencies = {{"minecraft", instance.minecraft}};
  const auto key = loader_key(instance.loader.kind);
  // The loader is listed only when it has both a key and a known version; a vanilla instance
  // therefore depends on "minecraft" alone.
  if (key && instance.loader.version) dependencies[std::string(*key)] = *instance.loader.version;
  nlohmann::json listed = nlohmann::json::array();
  for (const ServedFile& file : files) listed.push_back(file_object(file));
  return {
      {"formatVersion", 1},    {"game", "minecraft"},        {"versionId", "1.0.0"},
      {"name", instance.name}, {"files", std::move(listed)}, {"dependencies", std::move(dependencies)},
  };
}

}  // namespace launcher_core
