#include "core/instances/instance_names.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

constexpr std::size_t kMaxNameChars = 48;

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// What some file systems refuse in names, and what shells and URLs treat specially.
bool is_refused_in_folder_names(char32_t cp) {
  static constexpr std::u32string_view kRefused = U"\\/:*?\"<>|!'";
  return is_control(cp) || kRefused.find(cp) != std::u32string_view::npos;
}

// No character outside ASCII lower-cases into one of the letters of these
// words, so lower-casing ASCII alone decides the same as full Unicode case
// mapping would.
bool is_reserved_device_name(std::string_view trimmed) {
  const std::string stem = ascii_lowered(trimmed.substr(0, trimmed.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

// The cleaned, trimmed and prefixed name before any number is added.
std::string folder_name_base(std::string_view name) {
  std::string cleaned;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = next_code_point(name, i);
    if (is_refused_in_folder_names(cp)) {
      cleaned += '_';
    } else {
      append_utf8(cleaned, cp);
    }
  }
  std::string_view trimmed = trim_unicode_space(cleaned);
  while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.remove_suffix(1);
  if (trimmed.empty() || is_reserved_device_name(trimmed)) return fmt::format("_{}", trimmed);
  return std::string(trimmed);
}

}  // namespace

Result<std::string> normalize_instance_name(std::string_view text) {
  std::string out;
  std::size_t chars = 0;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    if (is_unicode_space(cp)) {
      pending_space = !out.empty();
      continue;
    }
    if (is_control(cp)) return fail(ErrorKind::InvalidName);
    if (pending_space) {
      out += ' ';
      ++chars;
      pending_space = false;
    }
    append_utf8(out, cp);
    ++chars;
  }
  if (out.empty() || chars > kMaxNameChars) return fail(ErrorKind::InvalidName);
  return out;
}

Result<std::string> instance_folder_name(const std::filesystem::path& data, std::string_view name) {
  const std::string base = folder_name_base(name);
  for (std::uint64_t counter = 0;; ++counter) {
    const std::string candidate = counter == 0 ? base : fmt::format("{} ({})", base, counter);
    // A dangling link takes a name too: nothing can be made there.
    LC_TRY_ASSIGN(const auto instance, instance_dir(data, candidate));
    if (entry_exists(instance)) continue;
    LC_TRY_ASSIGN(const auto album, captures_dir(data, candidate));
    if (entry_exists(album)) continue;
    return candidate;
  }
}

}  // namespace launcher_core
