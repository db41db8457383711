#pragma once
// Sends a published instance's look to its cloud instance: each picture goes
// up as a creator file named by its SHA-256, then the look itself, the
// pictures replaced by those names, with the instance's name.

#include <stop_token>
#include <string_view>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/launcher.h"

namespace launcher_core {

// Nothing is sent for an instance that is not published. Every picture name
// must be one safe segment inside the instance's theme folder (else Data,
// before anything is sent); the first failure stops the push.
Status push_instance_look(const Launcher& launcher, const AccountServices& services, std::string_view id,
                          std::stop_token stop = {});

}  // namespace launcher_core
