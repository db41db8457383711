/*
 * Declares the commands behind the cloud library and the creator studio. The library commands come
 * first, each paired with a _using variant through which the account services can be replaced. The
 * creator commands follow and have no such variant: those that need an account use the system
 * services. In these signatures id names an instance of the launcher, while remote names a
 * publication held by the service.
 */
#pragma once
// Command bodies: the cloud library and the creator studio.
// Each answers its value as JSON or fails with a LauncherError.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_body.h"
#include "core/accounts/account_services.h"

namespace vantorel::commands {

// Takes Jobs only to ask which ids have a running job; it starts none itself.
BodyResult sync_library(const Launcher& launcher, Jobs& jobs);
BodyResult join_instance(const Launcher& launcher, const std::string& code);
// Fails without leaving when a job is running under this id.
BodyResult leave_instance(const Launcher& launcher, Jobs& jobs, const std::string& id);
BodyResult remote_contents(const Launcher& launcher, const std::string& id);
BodyResult report_instance(const Launcher& launcher, const std::string& id, const std::string& reason,
                           const std::string& detail);

// The library bodies with their account services given: the program's
// keyring, configuration and clock, or a test's.
BodyResult sync_library_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                              Jobs& jobs);
// Answers the instance that was joined, not the whole library.
BodyResult join_instance_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                               const std::string& code);
BodyResult leave_instance_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                                Jobs& jobs, const std::string& id);
BodyResult remote_contents_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                                 const std::string& id);
BodyResult report_instance_using(const Launcher& launcher, const launcher_core::AccountServices& services,
                                 const std::string& id, const std::string& reason, const std::string& detail);
// Needs an opener in the handle; without one the answer is an I/O failure.
BodyResult open_creator_page(const Launcher& launcher, const AppHandle& app);
BodyResult redeem_creator_code(const Launcher& launcher, const std::string& code);
BodyResult creator_dashboard(const Launcher& launcher);
// Lists what publish can be offered for the same id.
BodyResult shareable(const Launcher& launcher, const std::string& id);
// Runs as a job under id, so leave_instance, change_version and delete_instance check against it
// while it lasts.
BodyResult publish(const Launcher& launcher, Jobs& jobs, const std::string& id,
                   const std::vector<std::string>& folders, const std::string& visibility,
                   const AppHandle& app);
BodyResult push_look(const Launcher& launcher, const std::string& id);
BodyResult edit_publication(const Launcher& launcher, const std::string& remote,
                            const nlohmann::json& changes);
BodyResult remove_publication(const Launcher& launcher, const std::string& remote);
// The options are handed on as JSON, as the changes of edit_publication are.
BodyResult add_code(const Launcher& launcher, const std::string& remote, const nlohmann::json& options);
BodyResult revoke_code(const Launcher& launcher, const std::string& remote, const std::string& code,
                       bool expel);
BodyResult allow_player(const Launcher& launcher, const std::string& remote, const std::string& name);
// Needs the player's uuid, whereas allow_player takes a name, so the name sent there is not enough
// to undo it.
BodyResult disallow_player(const Launcher& launcher, const std::string& remote, const std::string& uuid);

}  // namespace vantorel::commands
