#include "core/cloud/apply_library_instance.h"

#include <array>
#include <atomic>
#include <fstream>

#include "core/fs/change_steps.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/instance_changes.h"
#include "core/instances/instance_names.h"
#include "core/instances/instance_store.h"
#include "core/net/digest.h"
#include "core/net/download.h"
#include "core/text/hex_digits.h"
#include "core/text/random_uuid.h"
#include "core/theme/image_slot.h"
#include "core/theme/theme_images.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kPictureExtensions = {"png", "jpg", "webp", "gif"};
constexpr std::size_t kSha256Digits = 64;
// Enough of a file's start to tell its picture kind.
constexpr std::size_t kSniffBytes = 64;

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

// The stored name of one picture, fetched when no file of its hash holds it
// yet; none when it cannot be had. Only a stop is passed on as a failure.
Result<std::optional<std::string>> fetch_picture(const Launcher& launcher, const fs::path& folder,
                                                 const RemoteImage& image, std::stop_token stop) {
  const std::optional<std::string> none;
  if (!is_lower_hex(image.hash, kSha256Digits)) return none;
  for (const std::string_view extension : kPictureExtensions) {
    std::string name = image.hash + "." + std::string(extension);
    // The name is the picture's digest; a file that a power loss left empty
    // or torn under it is fetched again.
    if (file_has_hash(folder / name, image.hash)) return std::optional<std::string>(std::move(name));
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
  // On the disk whole, under its name, before a record can name it.
  if (!sync_file(temporary)) {
    remove_quietly(temporary);
    return none;
  }
  std::error_code ec;
  fs::rename(temporary, folder / name, ec);
  if (ec) {
    remove_quietly(temporary);
    return none;
  }
  if (!sync_folder(folder)) return none;
  change_step("picture stored");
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

Remote link_of(const RemoteInstance& remote, std::string_view account) {
  return Remote{remote.id,     std::string(account), remote.creator, remote.visibility,
                remote.status, remote.content,       remote.starts,  remote.ends};
}

// What the record sets in the instance, whether new or refreshed.
void take_record(Instance& instance, const RemoteInstance& remote, std::string_view account,
                 std::string name) {
  instance.name = std::move(name);
  instance.minecraft = remote.minecraft;
  instance.loader = Loader{remote.loader, remote.loader_version};
  instance.theme = read_cloud_look(remote.theme.look);
  instance.remote = link_of(remote, account);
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

  if (!existing) {
    // Its pictures are fetched into the folder while it is still being built.
    Instance made;
    made.created = unix_now();
    take_record(made, remote, account, std::move(name));
    return place_new_instance(data, std::move(made),
                              [&](const fs::path& folder, Instance& instance) -> Status {
                                LC_TRY_ASSIGN(instance.theme.images,
                                              fetch_pictures(launcher, folder / "theme", remote.theme, stop));
                                remove_unnamed_pictures(folder / "theme", instance.theme.images);
                                return {};
                              });
  }

  LC_TRY(load_instance(data, existing->id));
  const std::string& id = existing->id;
  LC_TRY_ASSIGN(const fs::path game, game_dir(data, id));
  LC_TRY(create_folders(game));
  LC_TRY_ASSIGN(const fs::path folder, theme_dir(data, id));
  const PathLock pictures_lock(folder);
  LC_TRY_ASSIGN(const Images images, fetch_pictures(launcher, folder, remote.theme, stop));

  Instance instance;
  {
    LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
    const PathLock record_lock(file);
    LC_TRY_ASSIGN(instance, load_instance(data, id));
    take_record(instance, remote, account, std::move(name));
    instance.theme.images = images;
    LC_TRY(save_instance(data, instance));
  }
  remove_unnamed_pictures(folder, images);
  return instance;
}

}  // namespace launcher_core
