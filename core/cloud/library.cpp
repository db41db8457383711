/*
 * Keeps the local copies of shared cloud instances in step with the service. Joining and syncing
 * both ask the service for records, match each to a local copy by cloud id and account, and hand
 * the pair to apply_library_instance, which gets no copy when the instance is new here. Leaving,
 * looking inside and reporting start from a local id and reach the cloud id through the instance's
 * link. Removal goes through keep_captures_and_remove, followed by a clean-up in the background.
 */
#include "core/cloud/library.h"

#include <algorithm>

#include "core/accounts/account_store.h"
#include "core/cloud/apply_library_instance.h"
#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_request.h"
#include "core/cloud/library_manifest.h"
#include "core/install/cleanup.h"
#include "core/instances/capture_removal.h"
#include "core/instances/instance_store.h"
#include "core/text/lower_case.h"

namespace launcher_core {

namespace {

constexpr std::string_view kModsFolder = "mods/";

// Callers may read instance.remote without a further check once this was true.
bool linked_to(const Instance& instance, std::string_view account) {
  return instance.remote && instance.remote->account == account;
}

Result<Remote> remote_of(const Instance& instance) {
  if (!instance.remote) return fail(ErrorKind::NotFound, instance.id);
  return *instance.remote;
}

// A recorded process is not enough, as the record may outlive the game; the process itself is
// asked about.
bool game_running(const Instance& instance) {
  return instance.process && is_game_running(*instance.process);
}

std::vector<RemoteMod> mods_of(const std::vector<RemoteFile>& files) {
  std::vector<RemoteMod> mods;
  for (const RemoteFile& file : files) {
    if (!file.path.starts_with(kModsFolder)) continue;
    // Without a title the path below the folder is shown, so "mods/a.jar" becomes "a.jar". A
    // SHA-256 is what marks a file as the creator's own upload.
    mods.push_back({file.title.value_or(file.path.substr(kModsFolder.size())), file.version, file.icon,
                    file.sha256.has_value()});
  }
  // Titles compare without regard to case, so "apple" comes before "Zoom"; titles that then
  // compare equal keep the manifest's order.
  std::stable_sort(mods.begin(), mods.end(), [](const RemoteMod& a, const RemoteMod& b) {
    return unicode_lower(a.title) < unicode_lower(b.title);
  });
  return mods;
}

}  // namespace

std::optional<Instance> linked_instance(const std::vector<Instance>& instances, std::string_view remote_id,
                                        std::string_view account) {
  for (const Instance& instance : instances) {
    if (linked_to(instance, account) && instance.remote->id == remote_id) return instance;
  }
  return std::nullopt;
}

Result<Instance> join_library_instance(const Launcher& launcher, const AccountServices& services,
                                       const std::string& code, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::string account, active_account(launcher.data_dir()));
  LC_TRY_ASSIGN(
      const RemoteInstance remote,
      cloud_request_as<RemoteInstance>(
          launcher, services, cloud_json_request("POST", "/api/library/join", nlohmann::json{{"code", code}}),
          read_remote_instance, stop));
  // Joining a code again finds the copy made the first time, which is then passed on instead of
  // nothing.
  const auto existing = linked_instance(list_instances(launcher.data_dir()), remote.id, account);
  return apply_library_instance(launcher, remote, account, existing, stop);
}

Result<LibraryChanges> sync_library(const Launcher& launcher, const AccountServices& services,
                                    const InstanceBusy& busy, std::stop_token stop) {
  const auto& data = launcher.data_dir();
  LC_TRY_ASSIGN(const std::string account, active_account(data));
  std::vector<Instance> kept;
  for (Instance& instance : list_instances(data)) {
    if (linked_to(instance, account)) kept.push_back(std::move(instance));
  }
  // Made an array explicitly, since a default json value is null and a player without linked
  // instances must send an empty list.
  nlohmann::json known = nlohmann::json::array();
  for (const Instance& instance : kept) known.push_back(instance.remote->id);
  LC_TRY_ASSIGN(
      const Library library,
      cloud_request_as<Library>(launcher, services,
                                cloud_json_request("POST", "/api/library", nlohmann::json{{"known", known}}),
                                read_library, stop));

  LibraryChanges changes;
  // Removed copies also leave this list, so the loop below cannot match a record to a folder that
  // is gone. An id listed both as removed and as an instance is therefore applied as new.
  std::erase_if(kept, [&](const Instance& instance) {
    const bool listed = std::find(library.removed.begin(), library.removed.end(), instance.remote->id) !=
                        library.removed.end();
    // A job may be using the folder; the service keeps listing the id, so a later sync removes it.
    if (!listed || (busy && busy(instance.id)) || game_running(instance)) return false;
    // A removal that fails is not an error of the sync: the copy stays in the list and is not
    // reported as removed.
    if (!keep_captures_and_remove(data, instance.id)) return false;
    changes.removed.push_back(instance.name);
    return true;
  });

  std::optional<LauncherError> first_failure;
  for (const RemoteInstance& remote : library.instances) {
    // Matching uses the list read at the start, less the removals and plus the copies made in this
    // loop, so the disk is not listed again for each record.
    const auto existing = linked_instance(kept, remote.id, account);
    if (!existing) changes.added.push_back(remote.title);
    auto applied = apply_library_instance(launcher, remote, account, existing, stop);
    if (!applied) {
      if (!first_failure) first_failure = std::move(applied).error();
    } else if (!existing) {
      // A record listed twice refreshes the copy its first listing made.
      kept.push_back(std::move(*applied));
    }
  }
  // Comes before the failure return because the folders are gone even when applying a record
  // failed. On a failure the caller gets the error and not the lists of changes.
  if (!changes.removed.empty()) install::spawn_clean_up(launcher);
  if (first_failure) return fail(std::move(*first_failure));
  return changes;
}

Status leave_library_instance(const Launcher& launcher, const AccountServices& services, std::string_view id,
                              std::stop_token stop) {
  const auto& data = launcher.data_dir();
  LC_TRY_ASSIGN(const Instance instance, load_instance(data, id));
  // Checked before the request, so a running game leaves both the service and the disk unchanged.
  if (game_running(instance)) return fail(ErrorKind::Running);
  if (instance.remote) {
    LC_TRY_ASSIGN(std::string path, cloud_path("/api/library", instance.remote->id));
    LC_TRY(cloud_request(launcher, services, cloud_json_request("DELETE", std::move(path)), stop));
  }
  // Unlike in a sync, a failed removal is reported here, though the service has already been told.
  LC_TRY(keep_captures_and_remove(data, id));
  install::spawn_clean_up(launcher);
  return {};
}

Result<RemoteContents> remote_contents(const Launcher& launcher, const AccountServices& services,
                                       std::string_view id, std::stop_token stop) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const Remote remote, remote_of(instance));
  // Taken from the link stored with the local instance, not from the manifest fetched next.
  const bool hidden = remote.visibility == "private";
  LC_TRY_ASSIGN(const Manifest manifest, fetch_library_manifest(launcher, services, remote.id, stop));
  RemoteContents contents;
  // The size covers all listed files, not just mods, and is given for a private instance too; only
  // the mod list is then left empty.
  for (const RemoteFile& file : manifest.files) contents.size += file.size;
  if (!hidden) contents.mods = mods_of(manifest.files);
  return contents;
}

Status report_library_instance(const Launcher& launcher, const AccountServices& services, std::string_view id,
                               const std::string& reason, const std::string& detail, std::stop_token stop) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  // An instance without a link ends here, before a request is made.
  LC_TRY_ASSIGN(const Remote remote, remote_of(instance));
  const nlohmann::json body{{"instance", remote.id}, {"reason", reason}, {"detail", detail}};
  LC_TRY(cloud_request(launcher, services, cloud_json_request("POST", "/api/reports", body), stop));
  return {};
}

// The ordered type keeps keys as inserted, where plain nlohmann::json would sort them.
nlohmann::ordered_json library_changes_to_json(const LibraryChanges& changes) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["added"] = changes.added;
  out["removed"] = changes.removed;
  return out;
}

nlohmann::ordered_json remote_contents_to_json(const RemoteContents& contents) {
  nlohmann::ordered_json mods = nlohmann::ordered_json::array();
  for (const RemoteMod& mod : contents.mods) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["title"] = mod.title;
    // A missing version or icon is written as null, so every entry has the same four keys.
    entry["version"] = mod.version ? nlohmann::ordered_json(*mod.version) : nlohmann::ordered_json(nullptr);
    entry["icon"] = mod.icon ? nlohmann::ordered_json(*mod.icon) : nlohmann::ordered_json(nullptr);
    entry["own"] = mod.own;
    mods.push_back(std::move(entry));
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["size"] = contents.size;
  out["mods"] = std::move(mods);
  return out;
}

}  // namespace launcher_core
