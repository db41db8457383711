#include "app/page/host_config.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace vantorel {

std::string content_security_policy() {
  // Screenshots and theme pictures come through the capture scheme, in its
  // scheme form and its loopback form; outside pictures only from the mod
  // repository's file host and the game's skin texture host.
  const std::array<std::string, 7> directives = {
      "default-src 'self'",
      fmt::format("img-src 'self' data: {0}: http://{0}.localhost https://cdn.modrinth.com "
                  "https://textures.minecraft.net",
                  kCaptureScheme),
      "style-src 'self' 'unsafe-inline'",
      "connect-src ipc: http://ipc.localhost",
      "object-src 'none'",
      "base-uri 'none'",
      "form-action 'none'",
  };
  return fmt::format("{}", fmt::join(directives, "; "));
}

bool operation_allowed(std::string_view operation) {
  return std::find(kAllowedOperations.begin(), kAllowedOperations.end(), operation) !=
         kAllowedOperations.end();
}

bool is_page_address(std::string_view uri) {
  return uri.starts_with(kPageOrigin) && uri.size() > kPageOrigin.size() && uri[kPageOrigin.size()] == '/';
}

}  // namespace vantorel
