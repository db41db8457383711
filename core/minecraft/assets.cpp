#include "core/minecraft/assets.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <atomic>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/json/read.h"
#include "core/net/download.h"

namespace launcher_core::minecraft {

namespace fs = std::filesystem;

namespace {

using json::ObjectReader;

constexpr std::size_t kHashLength = 40;

Result<Object> read_object(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Object"));
  Object out;
  LC_TRY_ASSIGN(out.hash, r.required<std::string>("hash", json::read_string));
  LC_TRY_ASSIGN(out.size, r.required<std::uint64_t>("size", json::read_u64));
  return out;
}

fs::path object_store(const fs::path& data_dir) {
  return data_dir / "assets" / "objects";
}

// The index may list a digest in upper case; the download engine compares
// with lower-case hexadecimal only.
std::string lower_hex(std::string_view hex) {
  std::string out(hex);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

Result<AssetIndex> parse_asset_index(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct AssetIndex"));
  AssetIndex out;
  LC_TRY_ASSIGN(out.objects, r.required<AssetObjects>("objects", [](const json::Value& v) {
    return json::read_text_map<Object>(v, read_object);
  }));
  LC_TRY_ASSIGN(out.is_virtual, r.or_default<bool>("virtual", json::read_bool, false));
  LC_TRY_ASSIGN(out.map_to_resources, r.or_default<bool>("map_to_resources", json::read_bool, false));
  return out;
}

Result<AssetIndex> load_asset_index(const Launcher& launcher, const AssetIndexRef& index, bool repair,
                                    std::stop_token stop) {
  LC_TRY(safe_segment(index.id));
  DownloadItem item;
  item.size = index.size;
  item.url = launcher.endpoints().route(index.url);
  item.path = launcher.data_dir() / "assets" / "indexes" / fmt::format("{}.json", index.id);
  item.hash = index.sha1;
  if (!is_file_current(item, repair)) {
    std::atomic<std::uint64_t> received{0};
    LC_TRY(download_file(launcher.client(), item, received, stop));
  }
  LC_TRY_ASSIGN(const std::string text, read_file(item.path));
  return parse_asset_index(text);
}

Result<std::string> asset_object_path(const Object& object) {
  const std::string_view hash = object.hash;
  if (hash.size() != kHashLength ||
      hash.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    return fail(ErrorKind::Data, fmt::format("bad asset hash: {}", hash));
  }
  return fmt::format("{}/{}", hash.substr(0, 2), hash);
}

Result<std::vector<DownloadItem>> asset_object_downloads(const fs::path& data_dir, const Endpoints& endpoints,
                                                         const AssetObjects& objects) {
  const fs::path store = object_store(data_dir);
  std::vector<DownloadItem> items;
  items.reserve(objects.size());
  for (const auto& [name, object] : objects) {
    LC_TRY_ASSIGN(const std::string rel, asset_object_path(object));
    DownloadItem item;
    item.size = object.size;
    item.url = fmt::format("{}/{}", endpoints.assets, rel);
    item.path = store / rel;
    item.hash = lower_hex(object.hash);
    items.push_back(std::move(item));
  }
  return items;
}

Status copy_legacy_assets(const fs::path& data_dir, const AssetIndex& index, const fs::path& game_dir) {
  if (index.is_virtual)
    LC_TRY(copy_asset_objects(data_dir, index.objects, data_dir / "assets" / "virtual" / "legacy"));
  if (index.map_to_resources) LC_TRY(copy_asset_objects(data_dir, index.objects, game_dir / "resources"));
  return {};
}

Status copy_asset_objects(const fs::path& data_dir, const AssetObjects& objects, const fs::path& target) {
  const fs::path store = object_store(data_dir);
  for (const auto& [name, object] : objects) {
    LC_TRY_ASSIGN(const fs::path rel, safe_relative_path(name));
    const fs::path path = target / rel;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == object.size) continue;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail_io(ec);
    LC_TRY_ASSIGN(const std::string source, asset_object_path(object));
    fs::copy_file(store / source, path, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail_io(ec);
  }
  return {};
}

}  // namespace launcher_core::minecraft
