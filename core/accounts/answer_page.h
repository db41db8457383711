#pragma once
// The page the browser shows after the sign-in redirect: it tells the user to
// return to the program.

#include <string>
#include <string_view>

namespace launcher_core {

// &, <, >, " and ' as character references.
std::string html_escape(std::string_view text);
// The template with both "{title}" and then "{body}" filled, each escaped.
std::string answer_page(std::string_view title, std::string_view body);

}  // namespace launcher_core
