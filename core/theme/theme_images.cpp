#include "core/theme/theme_images.h"

#include <set>
#include <system_error>

#include "core/fs/files.h"
#include "core/fs/opened_folder.h"
#include "core/fs/paths.h"
#include "core/images/picture.h"
#include "core/instances/instance_store.h"
#include "core/text/random_uuid.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

Result<std::string> read_picture(const fs::path& source) {
  std::error_code ec;
  const auto size = fs::file_size(source, ec);  // follows links
  if (ec) return fail_io(ec);
  if (size > kMaxThemeImageBytes) return fail(ErrorKind::ImageTooLarge);
  return read_file(source);
}

}  // namespace

std::optional<std::string_view> image_extension(std::string_view bytes) {
  if (bytes.starts_with("GIF8")) return "gif";
  if (bytes.starts_with("\x89PNG")) return "png";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpg";
  return std::nullopt;
}

std::optional<std::string>& image_of(Images& images, ImageSlot slot) {
  switch (slot) {
    case ImageSlot::Background:
      return images.background;
    case ImageSlot::Banner:
      return images.banner;
    case ImageSlot::Logo:
      return images.logo;
    case ImageSlot::Icon:
      break;
  }
  return images.icon;
}

Result<Instance> load_editable_instance(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(Instance instance, load_instance(data, id));
  if (instance.remote) return fail(ErrorKind::Managed);
  return instance;
}

Status save_theme_of(const fs::path& data, std::string_view id, const Theme& theme) {
  LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
  PathLock lock(file);
  LC_TRY_ASSIGN(Instance instance, load_editable_instance(data, id));
  LC_TRY_ASSIGN(Theme look, normalize_theme(theme));
  look.images = instance.theme.images;
  instance.theme = std::move(look);
  return save_instance(data, instance);
}

Status set_theme_image(const fs::path& data, std::string_view id, ImageSlot slot,
                       const std::optional<fs::path>& source) {
  LC_TRY_ASSIGN(const fs::path file, instance_file(data, id));
  PathLock lock(file);
  LC_TRY_ASSIGN(Instance instance, load_editable_instance(data, id));
  LC_TRY_ASSIGN(const fs::path folder, theme_dir(data, id));
  std::optional<std::string> name;
  if (source) {
    LC_TRY_ASSIGN(const std::string bytes, read_picture(*source));
    const auto extension = image_extension(bytes);
    if (!extension) return fail(ErrorKind::UnknownImage);
    // The page decodes the picture; a header declaring more pixels than any
    // decode here accepts is refused as too large. One whose header cannot be
    // read is stored as it is, as every picture is.
    if (const auto size = declared_picture_size(bytes); size && !decodable_size(*size)) {
      return fail(ErrorKind::ImageTooLarge);
    }
    LC_TRY_ASSIGN(const std::string uuid, random_uuid_hex());
    name = uuid + "." + std::string(*extension);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail_io(ec);
    // On the disk whole before the record names it.
    LC_TRY(replace_file(folder / *name, folder / (*name + ".part"), bytes, Flush::Durable));
  }
  const std::optional<std::string> previous = std::exchange(image_of(instance.theme.images, slot), name);
  LC_TRY(save_instance(data, instance));
  // A name from a hand-edited file may point anywhere; only a plain name inside the folder is removed.
  if (previous && safe_segment(*previous)) {
    std::error_code ignored;
    fs::remove(folder / *previous, ignored);
  }
  return {};
}

void remove_unnamed_pictures(const fs::path& folder, const Images& images) {
  std::set<std::string, std::less<>> named;
  for (const auto* name : {&images.background, &images.banner, &images.logo, &images.icon}) {
    if (*name) named.insert(**name);
  }
  // A theme folder that is a link leads to a folder of the player's own.
  auto opened = OpenedFolder::open(folder);
  if (!opened) return;
  for (const std::string& name : opened->names()) {
    if (!named.contains(utf8_lossy(name))) (void)opened->remove(name);
  }
}

void remove_unnamed_theme_pictures(const fs::path& data) {
  for (const Instance& instance : list_instances(data)) {
    if (auto folder = theme_dir(data, instance.id)) remove_unnamed_pictures(*folder, instance.theme.images);
  }
}

}  // namespace launcher_core
