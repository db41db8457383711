/*
 * Builds the creator's requests about one cloud instance and sends them all through
 * creator_instance_request, which forms the address and keeps only success or failure. Two
 * operations do more than that: admitting a player first resolves the name through the player
 * lookup, and removing an instance afterwards clears the link in each local instance that pointed
 * to it. The cloud is changed before the local files, so a refused delete leaves the links in
 * place.
 */
#include "core/cloud/publication_admin.h"

#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_request.h"
#include "core/cloud/player_lookup.h"
#include "core/fs/files.h"
#include "core/instances/instance_store.h"

namespace launcher_core {

namespace {

constexpr std::string_view kInstancesPath = "/api/creator/instances";
constexpr std::string_view kExpel = "?expel=1";

bool published_as(const Instance& instance, std::string_view remote) {
  return instance.publication && instance.publication->id == remote;
}

// Re-read under the lock, so a change made meanwhile is kept.
Status unlink_publication(const std::filesystem::path& data, std::string_view id, std::string_view remote) {
  LC_TRY_ASSIGN(const std::filesystem::path file, instance_file(data, id));
  // Held until the function returns, so the load, the check and the save form one step for others
  // who take this lock.
  const PathLock lock(file);
  auto instance = load_instance(data, id);
  // Removed meanwhile: nothing is left to unlink.
  if (!instance && instance.error().kind() == ErrorKind::NotFound) return {};
  if (!instance) return fail(std::move(instance).error());
  // The caller's list was read without the lock. An instance that has since been unlinked, or
  // linked to another cloud instance, is left alone.
  if (!published_as(*instance, remote)) return {};
  instance->publication.reset();
  return save_instance(data, *instance);
}

}  // namespace

Status creator_instance_request(const Launcher& launcher, const AccountServices& services,
                                std::string method, std::string_view remote, std::string_view suffix,
                                const std::optional<nlohmann::json>& body, std::stop_token stop) {
  LC_TRY_ASSIGN(std::string path, cloud_path(kInstancesPath, remote));
  // Appended as it stands, because its "/" and "?" must survive; encoding any id or code inside it
  // is the caller's task. Example: remote "a1" with suffix "/codes" gives
  // "/api/creator/instances/a1/codes".
  path += suffix;
  LC_TRY(cloud_request_value(launcher, services, std::move(method), std::move(path), body, stop));
  return {};
}

Status edit_published_instance(const Launcher& launcher, const AccountServices& services,
                               std::string_view remote, const nlohmann::json& changes, std::stop_token stop) {
  return creator_instance_request(launcher, services, "PATCH", remote, "", changes, stop);
}

Status remove_published_instance(const Launcher& launcher, const AccountServices& services,
                                 std::string_view remote, std::stop_token stop) {
  LC_TRY(creator_instance_request(launcher, services, "DELETE", remote, "", std::nullopt, stop));
  const auto& data = launcher.data_dir();
  // Does not stop at the first match, since several local instances can carry the same id. If a
  // save fails, those already handled stay unlinked and the later ones keep their link, although
  // the cloud instance is gone.
  for (const Instance& instance : list_instances(data)) {
    if (!published_as(instance, remote)) continue;
    LC_TRY(unlink_publication(data, instance.id, remote));
  }
  return {};
}

Status add_access_code(const Launcher& launcher, const AccountServices& services, std::string_view remote,
                       const nlohmann::json& options, std::stop_token stop) {
  // The reply is dropped, so the caller learns only whether the request succeeded, not what the
  // service answered about the code.
  return creator_instance_request(launcher, services, "POST", remote, "/codes", options, stop);
}

Status revoke_access_code(const Launcher& launcher, const AccountServices& services, std::string_view remote,
                          std::string_view code, bool expel, std::stop_token stop) {
  LC_TRY_ASSIGN(std::string suffix, cloud_path("/codes", code));
  // Added after the code has been encoded, so the "?" starts a query instead of becoming part of
  // the segment. Example: code "X7" gives "/codes/X7?expel=1".
  if (expel) suffix += kExpel;
  return creator_instance_request(launcher, services, "DELETE", remote, suffix, std::nullopt, stop);
}

Status allow_instance_player(const Launcher& launcher, const AccountServices& services,
                             std::string_view remote, std::string_view name, std::stop_token stop) {
  LC_TRY_ASSIGN(const Player player, look_up_player(launcher, name, stop));
  const nlohmann::json body{{"uuid", player.id}, {"name", player.name}};
  return creator_instance_request(launcher, services, "POST", remote, "/allowed", body, stop);
}

Status disallow_instance_player(const Launcher& launcher, const AccountServices& services,
                                std::string_view remote, std::string_view uuid, std::stop_token stop) {
  // Works from the profile id, so no name lookup is needed and a player renamed since can still be
  // taken off.
  LC_TRY_ASSIGN(const std::string suffix, cloud_path("/allowed", uuid));
  return creator_instance_request(launcher, services, "DELETE", remote, suffix, std::nullopt, stop);
}

}  // namespace launcher_core
