/*
 * Finds what an instance could publish and how large it is. Each top-level name of the game folder
 * passes the unshared-name check, then a recursive walk collects its files, and a name with no
 * files left is dropped. The same listing helper drives both levels, so an error returned for one
 * entry ends the whole run. The result is sized, ticked and sorted before it is returned or turned
 * into JSON.
 */
#include "core/cloud/shareable_folders.h"

#include <algorithm>
#include <system_error>

#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "core/text/lower_case.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Entries that cannot be read are passed over; a listing that cannot be opened is Io.
template <class Visit>
Status each_listed_name(const std::filesystem::path& folder, Visit&& visit) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return fail_io(ec);
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    LC_TRY(visit(it->path(), utf8_lossy(it->path().filename().native())));
  }
  return {};
}

Status walk_below(const std::filesystem::path& path, const std::string& relative,
                  const std::filesystem::path& below, std::vector<WalkedFile>& out) {
  std::error_code ec;
  // The status is that of the entry itself, so a link is neither a regular file nor a directory
  // here and falls through without being followed.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec) return fail_io(ec);
  if (std::filesystem::is_regular_file(status)) {
    if (!relative.ends_with(".disabled")) out.push_back({relative, path, below});
    return {};
  }
  if (!std::filesystem::is_directory(status)) return {};
  return each_listed_name(path, [&](const std::filesystem::path& entry, const std::string& name) -> Status {
    // Applies only to names found inside a walked folder; a hidden name at the top level is held
    // back only by unshared_names.
    if (name.starts_with('.')) return {};
    return walk_below(entry, relative + "/" + name, below / entry.filename(), out);
  });
}

}  // namespace

bool is_unshared_name(std::string_view name) {
  return listed(unshared_names, name);
}
bool is_default_shared_folder(std::string_view name) {
  return listed(default_shared_folders, name);
}

Status walk_files(const std::filesystem::path& path, const std::string& relative,
                  std::vector<WalkedFile>& out) {
  return walk_below(path, relative, path.filename(), out);
}

std::uint64_t total_size(const std::vector<WalkedFile>& files) {
  std::uint64_t total = 0;
  for (const auto& file : files) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file.path, ec);
    // On failure file_size returns the largest possible value, and adding it would wrap the total
    // to one less than it was.
    if (!ec) total += size;
  }
  return total;
}

bool shareable_order(std::string_view a, std::string_view b) {
  const bool a_default = is_default_shared_folder(a);
  const bool b_default = is_default_shared_folder(b);
  // Membership is matched by exact case, so "mods" sorts before "Config", which counts as an
  // ordinary name.
  if (a_default != b_default) return a_default;
  return unicode_lower(a) < unicode_lower(b);
}

Result<std::vector<ShareableFolder>> shareable_folders(const Launcher& launcher, std::string_view id) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const std::filesystem::path game, game_dir(launcher.data_dir(), id));
  const auto included = [&instance](std::string_view name) {
    // Once a publication exists its list alone decides, so a default folder missing from it is not
    // ticked.
    if (!instance.publication) return is_default_shared_folder(name);
    const auto& chosen = instance.publication->folders;
    return std::find(chosen.begin(), chosen.end(), name) != chosen.end();
  };

  std::vector<ShareableFolder> offered;
  LC_TRY(each_listed_name(game, [&](const std::filesystem::path& entry, const std::string& name) -> Status {
    if (is_unshared_name(name)) return {};
    std::vector<WalkedFile> files;
    LC_TRY(walk_files(entry, name, files));
    // The test is on files, not bytes: a folder holding one empty file is offered with size 0, one
    // holding only ".disabled" files is not.
    if (!files.empty()) offered.push_back({name, total_size(files), included(name)});
    return {};
  }));
  std::sort(offered.begin(), offered.end(), [](const ShareableFolder& a, const ShareableFolder& b) {
    return shareable_order(a.name, b.name);
  });
  return offered;
}

nlohmann::ordered_json shareable_folders_to_json(const std::vector<ShareableFolder>& folders) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& folder : folders) {
    // Each pair starts with a string, so the list becomes an object, not an array of arrays.
    list.push_back({{"name", folder.name}, {"size", folder.size}, {"included", folder.included}});
  }
  return list;
}

}  // namespace launcher_core
