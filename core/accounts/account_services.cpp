/*
 * Bundles the real keyring, configuration and clock; the client id is copied unchecked and only
 * judged when client_id() is called.
 */
#include "core/accounts/account_services.h"

#include "core/accounts/client_id.h"
#include "core/accounts/keyring_vault.h"
#include "core/config.h"
#include "core/fs/files.h"

namespace launcher_core {

AccountServices AccountServices::system() {
  return AccountServices{keyring_vault(), config().microsoft_client_id, unix_now};
}

Result<std::string> AccountServices::client_id() const {
  return client_id_from(configured_client_id);
}

}  // namespace launcher_core
