/*
 * Hands an address to the desktop's default handler through GIO and turns a refusal into an Io
 * error.
 */
#include "app/host/desktop_opener.h"

#include <gio/gio.h>

#include <string>

namespace vantorel::host {

launcher_core::Status DesktopOpener::open(std::string_view uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(uri).c_str(), nullptr, &error)) return {};
  // Copied before g_clear_error frees the text it comes from.
  std::string message = error != nullptr ? error->message : "the address could not be opened";
  g_clear_error(&error);
  return launcher_core::fail(launcher_core::LauncherError::io_message(std::move(message)));
}

}  // namespace vantorel::host
