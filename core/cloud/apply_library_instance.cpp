#include "core/cloud/apply_library_instance.h"

#include <array>
#include <atomic>
#include <fstream>
#include <set>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/instance_changes.h"
#include "core/instances/instance_names.h"
#include "core/instances/instance_store.h"
#include "core/net/download.h"
#include "core/text/hex_digits.h"
#include "core/text/random_uuid.h"
#include "core/text/utf8.h"
#include "core/theme/image_slot.h"
#include "core/theme/theme_images.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kPictureExtensions = {"png", "jpg", "webp", "gif"};
constexpr std::size_t kSha256Digits = 64;
// Enough of a file's start to tell its picture kind.
constexpr std::size_t kSniffBytes = 64;

// Removes a folder this apply made unless the apply got to its end.
class NewFolderGuard {
 public:
  explicit NewFolderGuard(std::optional<fs::path> folder) : folder_(std::move(folder)) {}
  ~NewFolderGuard() {
    if (!folder_) return;
    std::error_code ec;
    fs::remove_all(*folder_, ec);
  }
  void keep() { folder_.reset(); }

 private:
  std::optional<fs::path> folder_;
};

std::string first_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kSniffBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// The stored name of one picture, fetched when no file of its hash is there
// yet; none when it cannot be had. Only a stop is passed on as a failure.
Result<std::optional<std::string>> fetch_picture(const Launcher& launcher, const fs::path& folder,
                                                 const RemoteImage& image, std::stop_token stop) {
  const std::optional<std::string> none;
  if (!is_lower_hex(image.hash, kSha256Digits)) return none;
  for (const std::string_view extension : kPictureExtensions) {
    std::string name = image.hash + "." + std::string(extension);
    if (path_exists(folder / name)) return std::optional<std::string>(std::move(name));
  }
  // A name of its own, so that nothing else ever writes or reads this file.
  auto unique = random_uuid_hex();
  if (!unique) return none;
  const fs::path temporary = folder / ("download-" + *unique);
  std::atomic<std::uint64_t> counter{0};
  auto fetched =
      download_file(launcher.client(), {std::nullopt, image.url, temporary, image.hash}, counter, stop);
  if (!fetched) {
    remove_quietly(temporary);
    if (fetched.error().kind() == ErrorKind::Cancelled) return fail(std::move(fetched).error());
    return none;
  }
  const auto extension = image_extension(first_bytes(temporary));
  if (!extension) {
    remove_quietly(temporary);
    return none;
  }
  std::string name = image.hash + "." + std::string(*extension);
  std::error_code ec;
  fs::rename(temporary, folder / name, ec);
  if (ec) {
    remove_quietly(temporary);
    return none;
  }
  return std::optional<std::string>(std::move(name));
}

Result<Images> fetch_pictures(const Launcher& launcher, const fs::path& folder, const RemoteTheme& theme,
                              std::stop_token stop) {
  Images images;
  for (const auto& [slot_word, image] : theme.images) {
    LC_TRY_ASSIGN(std::optional<std::string> name, fetch_picture(launcher, folder, image, stop));
    const auto slot = image_slot_from_word(slot_word);
    if (name && slot) image_of(images, *slot) = std::move(*name);
  }
  return images;
}

// Everything in the theme folder that the look does not name: the previous
// look's pictures, pictures of other slots, files put there by hand.
void remove_unnamed_pictures(const fs::path& folder, const Images& images) {
  std::set<std::string, std::less<>> named;
  for (const auto* name : {&images.background, &images.banner, &images.logo, &images.icon}) {
    if (*name) named.insert(**name);
  }
  std::error_code ec;
  std::vector<fs::path> unnamed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!named.contains(utf8_lossy(it->path().filename().string()))) unnamed.push_back(it->path());
  }
  for (const fs::path& path : unnamed) remove_quietly(path);
}

Remote link_of(const RemoteInstance& remote, std::string_view account) {
  return Remote{remote.id,     std::string(account), remote.creator, remote.visibility,
                remote.status, remote.content,       remote.starts,  remote.ends};
}

}  // namespace

Result<Instance> apply_library_instance(const Launcher& launcher, const RemoteInstance& remote,
                                        std::string_view account, const std::optional<Instance>& existing,
                                        std::stop_token stop) {
  const fs::path& data = launcher.data_dir();
  LC_TRY_ASSIGN(std::string name, normalize_instance_name(remote.title));
  // Checked before anything is made, so a refused record leaves nothing behind.
  LC_TRY(safe_segment(remote.minecraft));
  if (remote.loader_version) LC_TRY(safe_segment(*remote.loader_version));

  std::string id;
  std::optional<fs::path> made;
  if (existing) {
    LC_TRY(load_instance(data, existing->id));
    id = existing->id;
  } else {
    LC_TRY_ASSIGN(id, claim_instance_folder(data, name));
    LC_TRY_ASSIGN(made, instance_dir(data, id));
  }
  NewFolderGuard guard(made);

  LC_TRY_ASSIGN(const fs::path game, game_dir(data, id));
  LC_TRY(create_folders(game));
  LC_TRY_ASSIGN(const fs::path folder, theme_dir(data, id));
  const PathLock pictures_lock(folder);
  LC_TRY_ASSIGN(const Images images, fetch_pictures(launcher, folder, remote.theme, stop));

  Instance instance;
  {
    LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
    const PathLock record_lock(file);
    if (existing) {
      LC_TRY_ASSIGN(instance, load_instance(data, id));
    } else {
      instance.id = id;
      instance.created = unix_now();
    }
    instance.name = std::move(name);
    instance.minecraft = remote.minecraft;
    instance.loader = Loader{remote.loader, remote.loader_version};
    instance.theme = read_cloud_look(remote.theme.look);
    instance.theme.images = images;
    instance.remote = link_of(remote, account);
    LC_TRY(save_instance(data, instance));
  }
  guard.keep();
  remove_unnamed_pictures(folder, images);
  return instance;
}

}  // namespace launcher_core
