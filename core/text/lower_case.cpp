/*
 * Repairs the text first because GLib's lower-casing expects valid UTF-8, then copies GLib's
 * buffer and frees it.
 */
#include "core/text/lower_case.h"

#include <glib.h>

#include "core/text/utf8.h"

namespace launcher_core {

std::string unicode_lower(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  gchar* lowered = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string out = lowered != nullptr ? lowered : valid;
  g_free(lowered);
  return out;
}

}  // namespace launcher_core
