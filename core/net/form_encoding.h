#pragma once
// application/x-www-form-urlencoded: the query of an address and the body of
// a form request.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher_core {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Letters, digits and *-._ kept, a space as "+", every other byte as %XX.
std::string form_encode(std::string_view text);
// "k=v&k=v" with each key and value encoded.
std::string form_encode_pairs(const FormPairs& pairs);
// "+" as a space, %XX as its byte (a malformed escape kept as written),
// invalid UTF-8 replaced.
std::string form_decode(std::string_view text);
// %XX as its byte, everything else (a "+" and a malformed escape too) kept as
// written: the raw bytes, which need not be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace launcher_core
