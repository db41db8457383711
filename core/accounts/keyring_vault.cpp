/*
 * Reads, stores and deletes named texts in the desktop keyring through libsecret's blocking calls.
 * The methods that take a name check it first; each method then hands a lambda to
 * on_keyring_thread, which runs it on a worker and waits at most wait_. The lambdas own copies of
 * their strings, because the caller's views may be gone while an abandoned call is still running.
 * A GError becomes a Vault error through take_error.
 */
#include "core/accounts/keyring_vault.h"

#include <libsecret/secret.h>

#include <functional>
#include <variant>

#include "core/sync/worker_call.h"

namespace launcher_core {

namespace {

// Built on first use, which C++ makes thread-safe for a local static, and kept for the life of the
// process, so worker threads can use the address freely. The zeroed attribute after "entry" ends
// the list for libsecret.
const SecretSchema* schema() {
  static const SecretSchema value = [] {
    SecretSchema s{};
    // data() works as a C string because the view covers a whole string literal, which ends in a
    // NUL.
    s.name = kKeyringSchema.data();
    // With this flag libsecret matches the schema's name besides the attributes, which remove_all
    // relies on.
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "service";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "entry";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &value;
}

LauncherError vault_error(std::string text) {
  return LauncherError(ErrorKind::Vault, std::move(text));
}

// Takes ownership of `error`, which must not be null. The message is copied before g_error_free
// releases it.
LauncherError take_error(GError* error) {
  LauncherError out =
      vault_error(error->message != nullptr ? error->message : "the keyring refused the request");
  g_error_free(error);
  return out;
}

// What the keyring's wire format can carry: a name that would be cut at a NUL
// byte, or refused as a string, must not reach another entry.
Status check_entry_name(std::string_view entry) {
  if (entry.find('\0') != std::string_view::npos ||
      !g_utf8_validate(entry.data(), static_cast<gssize>(entry.size()), nullptr)) {
    return fail(vault_error("the keyring entry name is not valid"));
  }
  return {};
}

using Cancellable = std::shared_ptr<GCancellable>;

// One keyring call on its own thread, given up after `wait`.
template <class T>
Result<T> on_keyring_thread(std::chrono::milliseconds wait, std::function<Result<T>(GCancellable*)> call) {
  // The call and the cancel callback share ownership, so the object lives until the later of them
  // lets go of it.
  Cancellable cancellable(g_cancellable_new(), g_object_unref);
  auto result =
      call_on_worker<Result<T>>([cancellable, call = std::move(call)] { return call(cancellable.get()); },
                                wait, [cancellable] { g_cancellable_cancel(cancellable.get()); });
  // No value means the wait ran out; an error reported by the keyring itself arrives inside the
  // value.
  if (!result) return fail(vault_error("the keyring did not answer"));
  return std::move(*result);
}

}  // namespace

Result<std::optional<std::string>> KeyringVault::get(std::string_view entry) {
  LC_TRY(check_entry_name(entry));
  return on_keyring_thread<std::optional<std::string>>(
      wait_, [name = std::string(entry)](GCancellable* cancellable) -> Result<std::optional<std::string>> {
        GError* error = nullptr;
        // Attributes are passed as name and value pairs, and the final nullptr tells libsecret
        // where they end.
        gchar* text = secret_password_lookup_sync(schema(), cancellable, &error, "service",
                                                  kKeyringService.data(), "entry", name.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        // No text and no error means the entry does not exist, which is an ordinary empty result.
        if (text == nullptr) return std::optional<std::string>{};
        std::optional<std::string> out(text);
        // libsecret allocated this text and its own function must free it, after the copy above is
        // made.
        secret_password_free(text);
        return out;
      });
}

Status KeyringVault::set(std::string_view entry, std::string_view text) {
  LC_TRY(check_entry_name(entry));
  LC_TRY(on_keyring_thread<std::monostate>(
      wait_,
      [name = std::string(entry),
       value = std::string(text)](GCancellable* cancellable) -> Result<std::monostate> {
        // The label is for people looking at their keyring; lookups go by the attributes.
        const std::string label = std::string(kKeyringService) + " (" + name + ")";
        GError* error = nullptr;
        // An item with the same attributes is updated, so setting an entry twice leaves one item.
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                   cancellable, &error, "service", kKeyringService.data(), "entry",
                                   name.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        return std::monostate{};
      }));
  return {};
}

Status KeyringVault::remove(std::string_view entry) {
  LC_TRY(check_entry_name(entry));
  LC_TRY(on_keyring_thread<std::monostate>(
      wait_, [name = std::string(entry)](GCancellable* cancellable) -> Result<std::monostate> {
        GError* error = nullptr;
        // False without an error means there was nothing to delete.
        secret_password_clear_sync(schema(), cancellable, &error, "service", kKeyringService.data(), "entry",
                                   name.c_str(), nullptr);
        if (error != nullptr) return fail(take_error(error));
        return std::monostate{};
      }));
  return {};
}

// Leaves out the "entry" attribute, so the search matches whatever the entry's name is.
Status KeyringVault::remove_all() {
  LC_TRY(on_keyring_thread<std::monostate>(wait_, [](GCancellable* cancellable) -> Result<std::monostate> {
    GError* error = nullptr;
    // Clearing deletes every item that matches; the schema's name is matched
    // too, so no other program's item carries these attributes by chance.
    secret_password_clear_sync(schema(), cancellable, &error, "service", kKeyringService.data(), nullptr);
    if (error != nullptr) return fail(take_error(error));
    return std::monostate{};
  }));
  return {};
}

// Made on the first call with the default wait, then shared by all callers.
std::shared_ptr<Vault> keyring_vault() {
  static const std::shared_ptr<Vault> vault = std::make_shared<KeyringVault>();
  return vault;
}

Result<std::optional<std::string>> vault_get(std::string_view entry) {
  return keyring_vault()->get(entry);
}
Status vault_set(std::string_view entry, std::string_view text) {
  return keyring_vault()->set(entry, text);
}
Status vault_delete(std::string_view entry) {
  return keyring_vault()->remove(entry);
}

}  // namespace launcher_core
