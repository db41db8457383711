/*
 * Resolves the instance's pictures to paths in its theme folder, uploads them one by one, and
 * finishes with a single PATCH that carries the look and the title. The paths are all worked out
 * before the first upload, so a bad picture name fails with nothing sent. The PATCH comes last
 * because it names each picture by its SHA-256: a failed upload leaves the cloud's look as it was.
 */
#include "core/cloud/look_push.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cloud/creator_files.h"
#include "core/cloud/publication_admin.h"
#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "core/theme/theme_images.h"

namespace launcher_core {

namespace {

struct Picture {
  ImageSlot slot;
  std::filesystem::path path;
};

// The slots in the order their pictures go up.
Result<std::vector<Picture>> stored_pictures(const Launcher& launcher, Instance& instance) {
  LC_TRY_ASSIGN(const std::filesystem::path folder, theme_dir(launcher.data_dir(), instance.id));
  std::vector<Picture> pictures;
  // The index is cast straight to ImageSlot, so the word table needs one word per slot and the
  // enumerators must count up from 0.
  for (std::size_t index = 0; index < kImageSlotWords.words.size(); ++index) {
    const auto slot = static_cast<ImageSlot>(index);
    const std::optional<std::string>& name = image_of(instance.theme.images, slot);
    if (!name) continue;
    LC_TRY_ASSIGN(const std::string file, safe_segment(*name));
    pictures.push_back({slot, folder / file});
  }
  return pictures;
}

}  // namespace

Status push_instance_look(const Launcher& launcher, const AccountServices& services, std::string_view id,
                          std::stop_token stop) {
  LC_TRY_ASSIGN(Instance instance, load_instance(launcher.data_dir(), id));
  if (!instance.publication) return {};
  LC_TRY_ASSIGN(const std::vector<Picture> pictures, stored_pictures(launcher, instance));

  nlohmann::json images = nlohmann::json::object();
  for (const auto& picture : pictures) {
    LC_TRY_ASSIGN(const std::string sha256, sha256_of_regular_file(picture.path));
    LC_TRY(upload_creator_file(launcher, services, sha256, picture.path, stop));
    images[std::string(image_slot_word(picture.slot))] = sha256;
  }
  nlohmann::json look = theme_to_cloud_json(instance.theme);
  // Overwrites any "images" the theme's own JSON holds. With no picture set this is an empty
  // object, not a missing key.
  look["images"] = std::move(images);
  const nlohmann::json body{{"theme", std::move(look)}, {"title", instance.name}};
  return creator_instance_request(launcher, services, "PATCH", instance.publication->id, "", body, stop);
}

}  // namespace launcher_core
