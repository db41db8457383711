/*
 * Compares raw bytes from the start of the address, so case matters and an empty address matches
 * no prefix.
 */
#include "core/platform/desktop_pages.h"

#include <algorithm>

namespace launcher_core {

bool is_allowed_page(std::string_view address) {
  return std::ranges::any_of(kAllowedPagePrefixes,
                             [&](std::string_view prefix) { return address.starts_with(prefix); });
}

}  // namespace launcher_core
