/*
 * Adds, switches and deletes content files on the disk of an instance. Its three entry points
 * first ask load_instance_for_change and return its error before touching a file, then hold the
 * ContentFilesLock of the game folder while they change files. A new file gets its kind from its
 * name and, for a ZIP, from its entry list; that kind picks the folder. Deletion also updates the
 * content store, under a second lock taken after the first.
 */
#include "core/content/local_content.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/content/content_files_lock.h"
#include "core/content/content_store.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/fs/rename_no_replace.h"
#include "core/fs/zip_archive.h"
#include "core/instances/instance_store.h"
#include "core/launcher.h"
#include "core/text/lower_case.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {
namespace fs = std::filesystem;

// Looks only at entry names. Shaders are tested first, so an archive with both shaders/ and
// pack.mcmeta is a Shader; an archive that cannot be read has no kind and ends up rejected.
std::optional<ContentKind> pack_kind(const fs::path& path) {
  const auto archive = ZipArchive::open(path);
  if (!archive) return std::nullopt;
  const auto listed = archive->entry_names();
  if (!listed) return std::nullopt;
  const std::vector<std::string>& names = *listed;
  if (std::any_of(names.begin(), names.end(),
                  [](const std::string& n) { return n.starts_with("shaders/"); })) {
    return ContentKind::Shader;
  }
  if (std::find(names.begin(), names.end(), "pack.mcmeta") != names.end()) return ContentKind::Resourcepack;
  return std::nullopt;
}

// Suffixes are stripped for the jar test alone: "a.JAR.disabled" becomes "a.jar", a Mod, while
// "a.zip.disabled" passes neither test and gets no kind.
std::optional<ContentKind> classify(const fs::path& path, std::string_view name) {
  const std::string lower = unicode_lower(name);
  std::string_view stem = lower;
  while (stem.ends_with(kDisabledSuffix)) stem.remove_suffix(kDisabledSuffix.size());
  if (stem.ends_with(".jar")) return ContentKind::Mod;
  if (lower.ends_with(".zip")) return pack_kind(path);
  return std::nullopt;
}

}  // namespace

Result<std::vector<std::string>> add_local_files(const Launcher& launcher, std::string_view id,
                                                 const std::vector<fs::path>& paths) {
  LC_TRY(load_instance_for_change(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), id));
  const ContentFilesLock files_lock(game);
  std::vector<std::string> rejected;
  for (const fs::path& path : paths) {
    const std::string name = utf8_lossy(path.filename().string());
    // A path ending in a slash has an empty file name and is rejected without being opened.
    const auto kind = name.empty() ? std::nullopt : classify(path, name);
    if (!kind) {
      rejected.push_back(name);
      continue;
    }
    const fs::path folder = game / content_folder(*kind);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail_io(ec);
    LC_TRY_ASSIGN(const std::string segment, safe_segment(name));
    const fs::path target = folder / segment;
    // copy_file reports an error when source and target are the same file, which would end the
    // whole call. A file already in its folder is therefore skipped, and not listed as rejected.
    if (fs::absolute(path).lexically_normal() == target.lexically_normal()) continue;
    fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail_io(ec);
  }
  return rejected;
}

Status set_enabled(const Launcher& launcher, std::string_view id, ContentKind kind, std::string_view file,
                   bool on) {
  LC_TRY(load_instance_for_change(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const std::string name, safe_segment(file));
  const fs::path plain = game / content_folder(kind) / name;
  const fs::path disabled = game / content_folder(kind) / disabled_name(name);
  // Switching on renames a.jar.disabled to a.jar; switching off goes the other way.
  const fs::path& from = on ? disabled : plain;
  const fs::path& to = on ? plain : disabled;
  const ContentFilesLock files_lock(game);
  // A plain rename would replace the other copy when both forms exist, and a
  // check before it would leave a window for another toggle of the file.
  return rename_no_replace(from, to);
}

Status discard_content(const Launcher& launcher, std::string_view id, ContentKind kind,
                       std::string_view file) {
  LC_TRY(load_instance_for_change(launcher.data_dir(), id));
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), id));
  // Held from the look at which form is there to its deletion.
  const ContentFilesLock files_lock(game);
  LC_TRY_ASSIGN(const fs::path path, content_path(launcher, id, kind, file));
  // The file goes first: if unlink fails, the store entry stays with it.
  if (::unlink(path.c_str()) != 0) return fail_errno(errno);
  LC_TRY_ASSIGN(const fs::path store_path, content_store_path(launcher, id));
  // Covers the read, the erase and the write, so no other holder of this lock can save in between
  // and have its change overwritten.
  PathLock lock(store_path);
  LC_TRY_ASSIGN(ContentStore store, read_content_store(launcher, id));
  store.erase(store_key(kind, file));
  return write_content_store(launcher, id, store);
}

}  // namespace launcher_core
