/*
 * Names, lists and deletes the folders under instances/ that hold an instance only in passing. One
 * name check decides what counts: the listing applies it, and both clean-ups delete just what the
 * listing returned. Deleting an instance uses the same names, so a removal that stops halfway
 * leaves a folder that a later listing finds again.
 */
#include "core/instances/transient_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/fs/change_steps.h"
#include "core/fs/files.h"
#include "core/fs/rename_no_replace.h"
#include "core/text/random_uuid.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArrivingPrefix = ".vantorel!new-";
constexpr std::string_view kLeavingPrefix = ".vantorel!gone-";
// Must match the length of what random_uuid_hex returns, or names made here would fail the check
// and never be cleaned up.
constexpr std::size_t kRandomDigits = 32;

bool is_lower_hex_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// lstat does not follow links, so a link to a folder is refused, as is a path that cannot be
// examined.
bool is_real_folder(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void remove_folders(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing, so the remaining folders still get
    // their turn.
    fs::remove_all(folder, ignored);
  }
}

}  // namespace

bool is_transient_folder_name(std::string_view name) {
  for (const std::string_view prefix : std::array{kArrivingPrefix, kLeavingPrefix}) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    return digits.size() == kRandomDigits && is_lower_hex_digits(digits);
  }
  return false;
}

Result<fs::path> transient_folder_path(const fs::path& data, Transit transit) {
  LC_TRY_ASSIGN(const std::string digits, random_uuid_hex());
  const std::string_view prefix = transit == Transit::Arriving ? kArrivingPrefix : kLeavingPrefix;
  return data / "instances" / (std::string(prefix) + digits);
}

std::vector<fs::path> transient_folders(const fs::path& data) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(data / "instances", ec);
  // A missing or unreadable instances/ gives an empty list, not an error.
  if (ec) return found;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (is_transient_folder_name(path.filename().string()) && is_real_folder(path)) found.push_back(path);
  }
  return found;
}

void remove_transient_folders(const fs::path& data) {
  remove_folders(transient_folders(data));
}

void spawn_transient_folder_removal(const fs::path& data, BackgroundWork& work) {
  // Listed before anything else can run, so a creation started meanwhile
  // keeps the folder it is building.
  work.start([folders = transient_folders(data)](std::stop_token stop) {
    for (const fs::path& folder : folders) {
      // A stop takes effect between folders; a removal already begun runs to its end.
      if (stop.stop_requested()) return;
      remove_folders({folder});
    }
  });
}

Status remove_instance_folder(const fs::path& data, const fs::path& folder) {
  LC_TRY_ASSIGN(const fs::path leaving, transient_folder_path(data, Transit::Leaving));
  // A failure here returns before anything is deleted.
  LC_TRY(rename_no_replace(folder, leaving));
  (void)sync_folder(folder.parent_path());
  change_step("left its name");
  remove_folders({leaving});
  return {};
}

}  // namespace launcher_core
