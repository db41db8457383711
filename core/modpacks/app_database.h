#pragma once
// The instance rows of another launcher's SQLite database (the Modrinth app
// keeps app.db beside its profiles folder). Read-only; any database problem
// reads as "no database", so the folder is then scanned instead.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/loaders/loader_kind.h"

namespace launcher_core {

struct AppDbRow {
  std::string path;  // relative to the launcher folder
  std::string name;
  std::string minecraft;
  LoaderKind loader = LoaderKind::Vanilla;
  std::optional<std::string> loader_version;
  std::optional<std::string> icon;
};

// The rows of app.db in the launcher folder's parent, in database order, or
// none when there is no usable database there.
std::optional<std::vector<AppDbRow>> read_app_db(const std::filesystem::path& launcher_folder);

// The path without a trailing separator, so its last component is the name.
std::filesystem::path without_trailing_separator(const std::filesystem::path& path);

}  // namespace launcher_core
