/*
 * Brings a version's asset index onto disk, reads it, and turns its objects into downloads or into
 * copies under their asset names. An object's hash gives its place in the store, and
 * asset_object_path is used for the URL, the stored file and the copy source alike, so the three
 * agree. The copy functions read from the store and download nothing, so the object downloads must
 * have finished before them.
 */
#include "core/minecraft/assets.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <atomic>
#include <optional>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/json/read.h"
#include "core/net/download.h"

namespace launcher_core::minecraft {

namespace fs = std::filesystem;

namespace {

using json::ObjectReader;

// A SHA-1 digest has 160 bits, at four bits for each hexadecimal digit.
constexpr std::size_t kHashLength = 40;

// The hash is taken as any text here; its length and digits are checked when asset_object_path
// builds a path from it.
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

// The download of one object into the store.
Result<DownloadItem> object_download(const std::string& store, const Endpoints& endpoints,
                                     const Object& object) {
  // Comes first because it also checks the hash, so no URL or path is built from a bad one.
  LC_TRY_ASSIGN(const std::string rel, asset_object_path(object));
  DownloadItem item;
  item.size = object.size;
  item.url = fmt::format("{}/{}", endpoints.assets, rel);
  item.path = fmt::format("{}/{}", store, rel);
  // Only the digest to compare is lowered. The URL and path keep the letter case of the index,
  // which copy_asset_objects relies on to find the file again.
  item.hash = lower_hex(object.hash);
  return item;
}

}  // namespace

Result<AssetIndex> parse_asset_index(std::string_view text) {
  // The objects are read one by one as the parser meets them, so that the
  // whole document's tree never stands in memory beside them. A repeated name
  // keeps the later object; the first bad object is the error, unless the
  // document itself fails to parse.
  AssetObjects objects;
  std::optional<LauncherError> bad_object;
  const auto take = [&](std::string&& name, json::Value&& value) {
    // After the first bad object the rest are passed over, so the error reported is the earliest
    // one.
    if (bad_object) return;
    Result<Object> object = read_object(value);
    if (!object) {
      bad_object = std::move(object).error();
      return;
    }
    objects.insert_or_assign(std::move(name), std::move(*object));
  };
  // A syntax error returns from here, before bad_object is looked at, which is why it takes
  // precedence over a bad object. take fills objects while this call runs.
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text, json::StreamedMap{"objects", take}));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct AssetIndex"));
  AssetIndex out;
  LC_TRY_ASSIGN(out.objects,
                r.required<AssetObjects>("objects", [&](const json::Value& v) -> Result<AssetObjects> {
                  // Anything but a map stayed in the tree and fails as it stands.
                  if (!v.is_object()) return json::read_text_map<Object>(v, read_object);
                  if (bad_object) return std::unexpected(std::move(*bad_object));
                  // The objects gathered by take are moved out instead of being read from the
                  // tree; both captured locals are used up by this one read.
                  return std::move(objects);
                }));
  LC_TRY_ASSIGN(out.is_virtual, r.or_default<bool>("virtual", json::read_bool, false));
  LC_TRY_ASSIGN(out.map_to_resources, r.or_default<bool>("map_to_resources", json::read_bool, false));
  return out;
}

Result<AssetIndex> load_asset_index(const Launcher& launcher, const AssetIndexRef& index, bool repair,
                                    std::stop_token stop) {
  // The id becomes part of a file name below, so it is checked before any path is built from it.
  LC_TRY(safe_segment(index.id));
  DownloadItem item;
  item.size = index.size;
  item.url = launcher.endpoints().route(index.url);
  item.path = launcher.data_dir() / "assets" / "indexes" / fmt::format("{}.json", index.id);
  item.hash = index.sha1;
  if (!is_file_current(item, repair)) {
    // download_file needs a counter for received bytes; nothing here reads it.
    std::atomic<std::uint64_t> received{0};
    LC_TRY(download_file(launcher.client(), item, received, stop));
  }
  LC_TRY_ASSIGN(const std::string text, read_file(item.path));
  return parse_asset_index(text);
}

Result<std::string> asset_object_path(const Object& object) {
  const std::string_view hash = object.hash;
  // Only hexadecimal digits pass, so no "/" or ".." from the index can get into the path or URL,
  // and the two-character prefix below is sure to exist. A hash starting with ab12 is placed in
  // the folder ab under its full name.
  if (hash.size() != kHashLength ||
      hash.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    return fail(ErrorKind::Data, fmt::format("bad asset hash: {}", hash));
  }
  return fmt::format("{}/{}", hash.substr(0, 2), hash);
}

Result<std::vector<DownloadItem>> asset_object_downloads(const fs::path& data_dir, const Endpoints& endpoints,
                                                         const AssetObjects& objects) {
  std::vector<DownloadItem> items;
  LC_TRY(append_asset_object_downloads(items, data_dir, endpoints, objects));
  return items;
}

Status append_asset_object_downloads(std::vector<DownloadItem>& list, const fs::path& data_dir,
                                     const Endpoints& endpoints, const AssetObjects& objects) {
  // The store path is made into text once, since each item only appends its own part to it.
  const std::string store = object_store(data_dir).native();
  list.reserve(list.size() + objects.size());
  for (const auto& [name, object] : objects) {
    LC_TRY_ASSIGN(DownloadItem item, object_download(store, endpoints, object));
    list.push_back(std::move(item));
  }
  return {};
}

Status append_asset_object_downloads(std::vector<DownloadItem>& list, const fs::path& data_dir,
                                     const Endpoints& endpoints, AssetObjects&& objects) {
  const std::string store = object_store(data_dir).native();
  list.reserve(list.size() + objects.size());
  AssetObjects taken = std::move(objects);
  // A moved-from map is valid but its content is unspecified, so clearing it is what guarantees
  // the caller an empty one.
  objects.clear();
  while (!taken.empty()) {
    // extract unlinks the entry without copying it, and the handle frees name and object at the
    // end of each round. If a hash is bad, the entries left in taken are freed on return.
    const auto entry = taken.extract(taken.begin());
    LC_TRY_ASSIGN(DownloadItem item, object_download(store, endpoints, entry.mapped()));
    list.push_back(std::move(item));
  }
  return {};
}

Status copy_legacy_assets(const fs::path& data_dir, const AssetIndex& index, const fs::path& game_dir) {
  // The two flags are independent: both copies are made when both are set, and none when neither
  // is. A failure in the first leaves the second undone.
  if (index.is_virtual)
    LC_TRY(copy_asset_objects(data_dir, index.objects, data_dir / "assets" / "virtual" / "legacy"));
  if (index.map_to_resources) LC_TRY(copy_asset_objects(data_dir, index.objects, game_dir / "resources"));
  return {};
}

Status copy_asset_objects(const fs::path& data_dir, const AssetObjects& objects, const fs::path& target) {
  const fs::path store = object_store(data_dir);
  for (const auto& [name, object] : objects) {
    // The asset name comes from the index and is used as a path under the target, so it must first
    // pass as a safe relative path.
    LC_TRY_ASSIGN(const fs::path rel, safe_relative_path(name));
    const fs::path path = target / rel;
    struct stat st {};
    // The size alone decides, the content is not read. The cast is there because st_size is signed
    // while the object's size is not.
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == object.size) continue;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail_io(ec);
    LC_TRY_ASSIGN(const std::string source, asset_object_path(object));
    // overwrite_existing is needed because a file of another size may already be there, and
    // copy_file would otherwise fail on it. An object absent from the store ends the copying with
    // an I/O error.
    fs::copy_file(store / source, path, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail_io(ec);
  }
  return {};
}

}  // namespace launcher_core::minecraft
