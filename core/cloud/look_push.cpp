#include "core/cloud/look_push.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cloud/creator_files.h"
#include "core/cloud/publication_admin.h"
#include "core/fs/paths.h"
#include "core/instances/instance_store.h"

namespace launcher_core {

namespace {

struct Picture {
  std::string_view slot;
  std::filesystem::path path;
};

// The slots in the order their pictures go up.
Result<std::vector<Picture>> stored_pictures(const Launcher& launcher, const Instance& instance) {
  const Images& images = instance.theme.images;
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 4> slots{{
      {"background", &images.background},
      {"banner", &images.banner},
      {"logo", &images.logo},
      {"icon", &images.icon},
  }};
  LC_TRY_ASSIGN(const std::filesystem::path folder, theme_dir(launcher.data_dir(), instance.id));
  std::vector<Picture> pictures;
  for (const auto& [slot, name] : slots) {
    if (!*name) continue;
    LC_TRY_ASSIGN(const std::string file, safe_segment(**name));
    pictures.push_back({slot, folder / file});
  }
  return pictures;
}

}  // namespace

Status push_instance_look(const Launcher& launcher, const AccountServices& services, std::string_view id,
                          std::stop_token stop) {
  LC_TRY_ASSIGN(const Instance instance, load_instance(launcher.data_dir(), id));
  if (!instance.publication) return {};
  LC_TRY_ASSIGN(const std::vector<Picture> pictures, stored_pictures(launcher, instance));

  nlohmann::json images = nlohmann::json::object();
  for (const auto& picture : pictures) {
    LC_TRY_ASSIGN(const std::string sha256, sha256_of_regular_file(picture.path));
    LC_TRY(upload_creator_file(launcher, services, sha256, picture.path, stop));
    images[std::string(picture.slot)] = sha256;
  }
  nlohmann::json look = theme_to_cloud_json(instance.theme);
  look["images"] = std::move(images);
  const nlohmann::json body{{"theme", std::move(look)}, {"title", instance.name}};
  return creator_instance_request(launcher, services, "PATCH", instance.publication->id, "", body, stop);
}

}  // namespace launcher_core
