#include "core/modpacks/write_mrpack.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/content/content_store.h"
#include "core/content/excluded_names.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/fs/regular_file.h"
#include "core/fs/zip_writer.h"
#include "core/modpacks/download_hosts.h"
#include "core/modpacks/export_paths.h"
#include "core/modpacks/mrpack_index.h"
#include "core/net/digest.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOverrides = "overrides/";
constexpr std::string_view kIndexName = "modrinth.index.json";
constexpr std::size_t kSha1Hex = 40;
constexpr std::size_t kSha512Hex = 128;

// Removes the temporary file unless the pack was completed.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (kept_) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

// The same file as another, whatever path reaches it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  static std::optional<FileIdentity> of(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
  }
  bool operator==(const FileIdentity&) const = default;
};

Status refuse_target_inside(const fs::path& game, const fs::path& target) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(target, ec).parent_path(), ec);
  if (ec) return fail_io(ec);
  const fs::path root = fs::weakly_canonical(game, ec);
  if (ec) return fail_io(ec);
  const auto [in_root, in_folder] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
  if (in_root == root.end()) {
    return fail(ErrorKind::Data, "the pack cannot be saved inside the game folder it is made from");
  }
  return {};
}

// Every regular file under the game folder, relative to it, in path order
// (component by component, bytes within a component). Links are not
// followed nor taken: a link could bring a file from outside the instance
// into a pack that is shared with others.
Result<std::vector<fs::path>> files_to_pack(const fs::path& game, const std::optional<FileIdentity>& own) {
  std::vector<fs::path> files;
  std::vector<fs::path> folders{fs::path{}};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    for (auto it = fs::directory_iterator(game / folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const fs::path name = it->path().filename();
      if (folder.empty() && is_excluded_name(utf8_lossy(name.native()))) continue;
      const fs::file_status status = it->symlink_status(ec);
      if (ec) break;
      if (fs::is_directory(status)) {
        folders.push_back(folder / name);
      } else if (fs::is_regular_file(status)) {
        if (own && FileIdentity::of(it->path()) == own) continue;
        files.push_back(folder / name);
      }
    }
    if (ec) return fail_io(ec);
  }
  std::ranges::sort(files);
  return files;
}

// The file as the index lists it, or none when it has to travel in the pack:
// it must be what content.json recorded from an address the import will
// fetch from again. Both digests come from one open of the file below the
// game folder, so a swap after the walk cannot give them different bytes.
Result<std::optional<ServedFile>> served_file(const ContentStore& store, const std::string& relative,
                                              const fs::path& game, const fs::path& file) {
  const auto found = store.find(relative);
  if (found == store.end() || !found->second.source) return std::nullopt;
  const Known& known = found->second;
  if (!is_allowed_download_url(known.source->url)) return std::nullopt;
  LC_TRY_ASSIGN(const RegularFile opened, open_regular_file_beneath(game, file));
  LC_TRY_ASSIGN(const std::string sha1, hash_open_file_from_start(opened.fd.get(), kSha1Hex));
  if (sha1 != known.sha1) return std::nullopt;
  LC_TRY_ASSIGN(std::string sha512_hex, hash_open_file_from_start(opened.fd.get(), kSha512Hex));
  return ServedFile{relative, known.source->url, known.size, sha1, std::move(sha512_hex)};
}

// The archive refuses such an entry with a text naming only the entry's last
// name, or nothing at all: the player needs the file's place in the game
// folder to rename or move it.
Status check_entry_name(const std::string& relative, std::set<std::string, std::less<>>& taken) {
  if (!safe_relative_path(relative)) return fail(unsafe_segment_error(relative));
  // Two names on disk that differ only in bytes that are not UTF-8 give
  // the same text.
  if (!taken.insert(relative).second) return fail(ErrorKind::Data, "File already exists: " + relative);
  return {};
}

Status fill_pack(ZipWriter& writer, const Instance& instance, const fs::path& game, const ContentStore& store,
                 const std::optional<FileIdentity>& own, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::vector<fs::path> files, files_to_pack(game, own));
  std::vector<ServedFile> served;
  std::set<std::string, std::less<>> entries;
  for (const fs::path& file : files) {
    if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
    const std::string relative = relative_slash_path(file);
    LC_TRY_ASSIGN(std::optional<ServedFile> listed, served_file(store, relative, game, file));
    if (listed) {
      served.push_back(std::move(*listed));
    } else {
      LC_TRY(check_entry_name(relative, entries));
      LC_TRY(writer.add_file(std::string(kOverrides) + relative, game, file));
    }
  }
  LC_TRY(writer.add_bytes(kIndexName, pretty_json(mrpack_index(instance, served))));
  writer.stop_on(stop);
  return writer.finish();
}

}  // namespace

Status write_mrpack(const Launcher& launcher, const Instance& instance, const fs::path& temporary,
                    const fs::path& target, std::stop_token stop) {
  LC_TRY_ASSIGN(const fs::path game, game_dir(launcher.data_dir(), instance.id));
  LC_TRY_ASSIGN(const ContentStore store, read_content_store(launcher, instance.id));
  LC_TRY(refuse_target_inside(game, target));

  LC_TRY_ASSIGN(ZipWriter writer, ZipWriter::create_in(temporary));
  TemporaryFile guard(temporary);
  LC_TRY(fill_pack(writer, instance, game, store, FileIdentity::of(temporary), stop));
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) return fail_io(ec);
  guard.keep();
  return {};
}

}  // namespace launcher_core
