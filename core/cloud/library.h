#pragma once
// The player's library: the local instances linked to cloud instances that
// creators share. Joining by code, following the service's list, leaving one,
// looking into one and reporting one. Only the active account's linked
// instances ever take part; another account's copies are never touched.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"

namespace launcher_core {

struct LibraryChanges {
  std::vector<std::string> added;    // titles of cloud instances that had no local copy
  std::vector<std::string> removed;  // names of the local instances removed
};

struct RemoteMod {
  std::string title;
  std::optional<std::string> version;
  std::optional<std::string> icon;
  bool own = false;  // the creator's own upload, not a repository file
};

struct RemoteContents {
  std::uint64_t size = 0;
  std::vector<RemoteMod> mods;
};

// True while a job works on the instance; such an instance is never removed.
using InstanceBusy = std::function<bool(std::string_view id)>;

// The active account's first local copy of the cloud instance, if any.
std::optional<Instance> linked_instance(const std::vector<Instance>& instances, std::string_view remote_id,
                                        std::string_view account);

Result<Instance> join_library_instance(const Launcher& launcher, const AccountServices& services,
                                       const std::string& code, std::stop_token stop = {});

// Removals first: an instance whose job or game runs is kept for a later
// sync. Then every listed instance is applied; one that fails does not stop
// the others, and the first failure is the answer once all were tried. A
// clean-up of shared files starts when something was removed.
Result<LibraryChanges> sync_library(const Launcher& launcher, const AccountServices& services,
                                    const InstanceBusy& busy, std::stop_token stop = {});

// The service is told first; when it refuses, nothing local changes.
// Running while the instance's game runs. An unlinked instance is removed
// without a request. The screenshots are kept in an album.
Status leave_library_instance(const Launcher& launcher, const AccountServices& services, std::string_view id,
                              std::stop_token stop = {});

// NotFound carrying the id for an instance without a link.
Result<RemoteContents> remote_contents(const Launcher& launcher, const AccountServices& services,
                                       std::string_view id, std::stop_token stop = {});

Status report_library_instance(const Launcher& launcher, const AccountServices& services, std::string_view id,
                               const std::string& reason, const std::string& detail,
                               std::stop_token stop = {});

// The answers in their key order.
nlohmann::ordered_json library_changes_to_json(const LibraryChanges& changes);
nlohmann::ordered_json remote_contents_to_json(const RemoteContents& contents);

}  // namespace launcher_core
