#pragma once
// Values put into the path of an address: every byte but the unreserved
// characters is percent-encoded, so an id can never add a segment, a query or
// a fragment to the request.

#include <string>
#include <string_view>

namespace launcher_core {

// Letters, digits and -._~ kept; every other byte as %XX (upper-case hex).
std::string percent_encode_segment(std::string_view text);

}  // namespace launcher_core
