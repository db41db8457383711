/*
 * Builds the page by escaping both texts and then splicing them into a fixed template, in that
 * order, because the template's own tags must stay markup.
 */
#include "core/accounts/answer_page.h"

namespace launcher_core {

namespace {

constexpr std::string_view kTemplate =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>{title}</title><style>"
    "body{display:grid;place-content:center;min-height:100vh;margin:0;background:#0f1216;color:#f3efe8;"
    "font:17px/1.5 'Segoe UI',sans-serif;text-align:center}"
    "h1{margin:0 0 8px;font-size:30px;letter-spacing:-0.02em}"
    "p{margin:0;color:#a4a9b1}"
    "</style></head><body><h1>{title}</h1><p>{body}</p></body></html>";

// One pass over the template, so a text that itself holds a placeholder is
// shown as written and not filled in again.
std::string fill(std::string_view title, std::string_view body) {
  static constexpr std::string_view kTitle = "{title}";
  static constexpr std::string_view kBody = "{body}";
  std::string out;
  std::size_t at = 0;
  // Each step consumes a whole placeholder or a single character, so the loop ends at the
  // template's end; {title} occurs twice and is filled both times.
  while (at < kTemplate.size()) {
    const std::string_view rest = kTemplate.substr(at);
    if (rest.starts_with(kTitle)) {
      out += title;
      at += kTitle.size();
    } else if (rest.starts_with(kBody)) {
      out += body;
      at += kBody.size();
    } else {
      // Braces that open no placeholder, such as those of the style rules, are copied like other
      // characters.
      out += kTemplate[at++];
    }
  }
  return out;
}

}  // namespace

// Each input character is looked at once, so the & of an inserted reference is not escaped again.
// Bytes of multi-byte UTF-8 characters take the default branch unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string answer_page(std::string_view title, std::string_view body) {
  return fill(html_escape(title), html_escape(body));
}

}  // namespace launcher_core
