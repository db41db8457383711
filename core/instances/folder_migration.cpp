/*
 * Filters the listed instances by id form and running game, then renames each folder and saves its
 * record under the new id. The rename comes first, so a refused one leaves the record untouched.
 */
#include "core/instances/folder_migration.h"

#include <cstdio>

#include "core/fs/paths.h"
#include "core/instances/instance_names.h"
#include "core/instances/instance_store.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_slug_char(char c) {
  return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

}  // namespace

// "my-world-1a2b3c4d" passes with the tail "1a2b3c4d"; "My-1a2b3c4d" fails on the capital, and
// "world-12" on the tail's length of 2.
bool has_old_folder_form(std::string_view id) {
  const std::size_t dash = id.rfind('-');
  const std::string_view tail = dash == std::string_view::npos ? id : id.substr(dash + 1);
  if (tail.size() != 8) return false;
  for (const char c : tail) {
    if (!is_lower_hex(c)) return false;
  }
  for (const char c : id) {
    if (!is_slug_char(c)) return false;
  }
  return true;
}

Status migrate_instance_folders(const fs::path& data) {
  for (Instance instance : list_instances(data)) {
    if (!has_old_folder_form(instance.id)) continue;
    if (instance.process && is_game_running(*instance.process)) continue;
    LC_TRY_ASSIGN(std::string name, instance_folder_name(data, instance.name));
    LC_TRY_ASSIGN(const fs::path from, instance_dir(data, instance.id));
    LC_TRY_ASSIGN(const fs::path to, instance_dir(data, name));
    if (std::rename(from.c_str(), to.c_str()) != 0) continue;
    // Set before saving, because save_instance learns the folder from the record alone.
    instance.id = std::move(name);
    LC_TRY(save_instance(data, instance));
  }
  return {};
}

}  // namespace launcher_core
