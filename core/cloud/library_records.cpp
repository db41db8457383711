/*
 * Reads the service's library replies into typed records. The readers nest: a library or a
 * manifest reads its instances, an instance reads its theme, and a theme reads its images and
 * keeps its other keys as raw JSON. The first field that cannot be read ends the reader with its
 * error, so a half-filled record is never handed back.
 */
#include "core/cloud/library_records.h"

#include <array>
#include <string_view>

#include "core/json/read.h"
#include "core/json/record.h"

namespace launcher_core {

namespace {

using json::ObjectReader;
using json::RecordReader;
using Fails = RecordReader::ShortArray;

// Being typed, these let required and optional work out the field's type; a plain function such as
// read_loader_kind needs the type written at the call.
const json::FieldReader<std::string> kText = json::read_string;
const json::FieldReader<std::uint64_t> kU64 = json::read_u64;

// Each name list has the keys its reader below asks for, in the same order. Change both together,
// and the count as well: too small a count does not compile, and too large a one leaves an empty
// name at the end.
constexpr std::array<std::string_view, 2> kImageFields = {"hash", "url"};
constexpr std::array<std::string_view, 12> kInstanceFields = {
    "id",         "title",  "creator", "minecraft", "loader", "loaderVersion",
    "visibility", "status", "content", "starts",    "ends",   "theme"};
constexpr std::array<std::string_view, 8> kFileFields = {"path", "size",    "url",   "sha256",
                                                         "sha1", "version", "title", "icon"};

// The look's own keys with a repeated key reduced to its last value, as
// the look reader would otherwise refuse it.
json::Value look_of(const json::Value& theme) {
  json::Value look;
  look.type = json::Type::Object;
  // The position data is carried over from the original object, as this one is put together by
  // hand.
  look.end = theme.end;
  for (std::size_t i = 0; i < theme.members.size(); ++i) {
    const auto& [key, value] = theme.members[i];
    // The images have their own reader and are not part of the look.
    if (key == "images") continue;
    bool later = false;
    // Looks ahead for the same key and skips this one if it comes again. The keys a, b, a with
    // values 1, 2, 3 leave b 2 and a 3, in that order.
    for (std::size_t j = i + 1; j < theme.members.size(); ++j) later = later || theme.members[j].first == key;
    if (later) continue;
    look.members.emplace_back(key, value);
    // Pushed once for each member kept, so both lists stay the same length; a member without a
    // known position gets a default one.
    look.key_positions.push_back(i < theme.key_positions.size() ? theme.key_positions[i] : json::Position{});
  }
  return look;
}

}  // namespace

Result<RemoteImage> read_remote_image(const json::Value& value) {
  LC_TRY_ASSIGN(const RecordReader r,
                RecordReader::open(value, "struct RemoteImage", kImageFields, Fails::Fails));
  RemoteImage image;
  LC_TRY_ASSIGN(image.hash, r.required("hash", kText));
  LC_TRY_ASSIGN(image.url, r.required("url", kText));
  return image;
}

Result<RemoteTheme> read_remote_theme(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct RemoteTheme"));
  RemoteTheme theme;
  LC_TRY_ASSIGN(theme.images, r.required("images", json::text_map_of<RemoteImage>(read_remote_image)));
  // Cut from the same object the images came from, and not interpreted here, so a bad look is not
  // noticed by this reader.
  theme.look = look_of(value);
  return theme;
}

Result<RemoteInstance> read_remote_instance(const json::Value& value) {
  LC_TRY_ASSIGN(const RecordReader r,
                RecordReader::open(value, "struct RemoteInstance", kInstanceFields, Fails::Fails));
  RemoteInstance m;
  LC_TRY_ASSIGN(m.id, r.required("id", kText));
  LC_TRY_ASSIGN(m.title, r.required("title", kText));
  LC_TRY_ASSIGN(m.creator, r.required("creator", kText));
  LC_TRY_ASSIGN(m.minecraft, r.required("minecraft", kText));
  // The loader is parsed into a known kind, while the visibility and the status stay plain text,
  // so a new word in either does not fail the record.
  LC_TRY_ASSIGN(m.loader, r.required<LoaderKind>("loader", read_loader_kind));
  LC_TRY_ASSIGN(m.loader_version, r.optional("loaderVersion", kText));
  LC_TRY_ASSIGN(m.visibility, r.required("visibility", kText));
  LC_TRY_ASSIGN(m.status, r.required("status", kText));
  LC_TRY_ASSIGN(m.content, r.required("content", kU64));
  // A missing start or end stays empty and is not turned into 0.
  LC_TRY_ASSIGN(m.starts, r.optional("starts", kU64));
  LC_TRY_ASSIGN(m.ends, r.optional("ends", kU64));
  LC_TRY_ASSIGN(m.theme, r.required<RemoteTheme>("theme", read_remote_theme));
  return m;
}

Result<RemoteFile> read_remote_file(const json::Value& value) {
  LC_TRY_ASSIGN(const RecordReader r,
                RecordReader::open(value, "struct RemoteFile", kFileFields, Fails::Fails));
  RemoteFile f;
  LC_TRY_ASSIGN(f.path, r.required("path", kText));
  LC_TRY_ASSIGN(f.size, r.required("size", kU64));
  LC_TRY_ASSIGN(f.url, r.required("url", kText));
  // Both digests may be missing as far as this reader goes; manifest_downloads is where a file
  // with neither is refused, and where their form is checked.
  LC_TRY_ASSIGN(f.sha256, r.optional("sha256", kText));
  LC_TRY_ASSIGN(f.sha1, r.optional("sha1", kText));
  LC_TRY_ASSIGN(f.version, r.optional("version", kText));
  LC_TRY_ASSIGN(f.title, r.optional("title", kText));
  LC_TRY_ASSIGN(f.icon, r.optional("icon", kText));
  return f;
}

Result<Manifest> read_manifest(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Manifest"));
  Manifest manifest;
  // The instance record has to be readable even for a caller that needs only the files.
  LC_TRY_ASSIGN(manifest.instance, r.required<RemoteInstance>("instance", read_remote_instance));
  LC_TRY_ASSIGN(manifest.files, r.required("files", json::list_of<RemoteFile>(read_remote_file)));
  return manifest;
}

Result<Library> read_library(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Library"));
  Library library;
  LC_TRY_ASSIGN(library.instances,
                r.required("instances", json::list_of<RemoteInstance>(read_remote_instance)));
  // Required, so a reply without this list is an error and is not taken to mean that nothing was
  // removed.
  LC_TRY_ASSIGN(library.removed, r.required("removed", json::list_of<std::string>(kText)));
  return library;
}

}  // namespace launcher_core
