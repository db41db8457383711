#pragma once
// The creator's management of a published instance: its settings, its access
// codes, the players admitted to it, and its removal. Every request goes to
// "/api/creator/instances/<id>..." with the creator token as bearer; ids,
// codes and profile ids travel as one encoded path segment each.

#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/launcher.h"

namespace launcher_core {

// The method to the cloud instance's address followed by `suffix` (already
// encoded), the body sent as given; the reply must be JSON and is dropped.
Status creator_instance_request(const Launcher& launcher, const AccountServices& services,
                                std::string method, std::string_view remote, std::string_view suffix,
                                const std::optional<nlohmann::json>& body, std::stop_token stop = {});

// The changes as the page built them: visibility, state or event dates.
Status edit_published_instance(const Launcher& launcher, const AccountServices& services,
                               std::string_view remote, const nlohmann::json& changes,
                               std::stop_token stop = {});

// Deletes the cloud instance, then unlinks every local instance published as
// it, each under its file's lock. A refused delete changes nothing here; a
// failing save is the answer at once.
Status remove_published_instance(const Launcher& launcher, const AccountServices& services,
                                 std::string_view remote, std::stop_token stop = {});

Status add_access_code(const Launcher& launcher, const AccountServices& services, std::string_view remote,
                       const nlohmann::json& options, std::stop_token stop = {});

// With `expel` the players who joined with the code lose the instance too.
Status revoke_access_code(const Launcher& launcher, const AccountServices& services, std::string_view remote,
                          std::string_view code, bool expel, std::stop_token stop = {});

// The name is checked and looked up first; the cloud hears of it only after
// the vendor knows the player, with the vendor's id and spelling.
Status allow_instance_player(const Launcher& launcher, const AccountServices& services,
                             std::string_view remote, std::string_view name, std::stop_token stop = {});

Status disallow_instance_player(const Launcher& launcher, const AccountServices& services,
                                std::string_view remote, std::string_view uuid, std::stop_token stop = {});

}  // namespace launcher_core
