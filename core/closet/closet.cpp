/*
 * Keeps the saved skins as a JSON list plus one picture file per entry, and prepares both for the
 * page. store_skin and delete_saved_skin change the two together: each takes the lock on
 * skins.json, reads the list, edits it in memory and writes it back whole. The read functions take
 * no lock themselves. picked_skin stands apart, since it describes a chosen file and saves
 * nothing.
 */
#include "core/closet/closet.h"

#include <system_error>

#include "core/closet/skin_picture.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/json/read.h"
#include "core/text/random_uuid.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

Result<Saved> read_saved(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Saved"));
  Saved saved;
  LC_TRY_ASSIGN(saved.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(saved.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(saved.model, r.required<SkinModel>("model", read_skin_model));
  return saved;
}

nlohmann::ordered_json saved_to_json(const Saved& saved) {
  return nlohmann::ordered_json{
      {"id", saved.id}, {"name", saved.name}, {"model", skin_model_word(saved.model)}};
}

// The file name without its last extension; a leading dot alone is no extension.
std::string name_without_extension(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // The last dot decides: "a.b.png" gives "a.b", and ".png" stays ".png".
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

std::filesystem::path closet_file(const std::filesystem::path& data) {
  return data / "skins.json";
}

Result<std::filesystem::path> skin_file_path(const std::filesystem::path& data, std::string_view id) {
  // The id becomes part of a file name, so it must pass safe_segment before it is joined to the
  // folder.
  LC_TRY_ASSIGN(const std::string segment, safe_segment(id));
  return data / "skins" / (segment + ".png");
}

Result<std::vector<Saved>> parse_closet(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value value, json::parse(text));
  return json::read_list<Saved>(value, read_saved);
}

Result<std::vector<Saved>> read_closet(const std::filesystem::path& data) {
  const auto file = closet_file(data);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::vector<Saved>{};
  LC_TRY_ASSIGN(const std::string text, read_file(file));
  return parse_closet(text);
}

Status write_closet(const std::filesystem::path& file, const std::vector<Saved>& list) {
  // Started as an array so that an empty closet is written as [], which parse_closet reads back; a
  // default value would be written as null.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& saved : list) array.push_back(saved_to_json(saved));
  return write_json_atomic(file, array);
}

// Returns the first match, or null when there is none. The pointer leads into the caller's list
// and is valid only until that list is resized or destroyed.
const Saved* find_saved(const std::vector<Saved>& list, std::string_view id) {
  for (const auto& saved : list) {
    if (saved.id == id) return &saved;
  }
  return nullptr;
}

// Works on characters, not bytes, so the length limit cannot cut a multi-byte character in half.
// For "  Ab " there are five spans; trimming leaves first = 2 and last = 4, and the bytes from
// span 2 to the end of span 3 give "Ab".
std::string closet_name(std::string_view name) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // byte span of each character
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    next_code_point(name, i);
    spans.emplace_back(start, i);
  }
  const auto space = [&](std::size_t k) {
    std::size_t at = spans[k].first;
    return is_unicode_space(next_code_point(name, at));
  };
  std::size_t first = 0;
  std::size_t last = spans.size();
  while (first < last && space(first)) ++first;
  while (last > first && space(last - 1)) --last;
  // Without this return, a blank name would make last - 1 below point at the wrong span, or before
  // the first when the name is empty.
  if (first == last) return "";
  // Cut after trimming, so leading white space does not use up the limit.
  last = std::min(last, first + kSkinNameLength);
  return utf8_lossy(name.substr(spans[first].first, spans[last - 1].second - spans[first].first));
}

Result<std::string> store_skin(const std::filesystem::path& data, const std::optional<std::string>& id,
                               std::string_view name, SkinModel model, std::string_view image) {
  LC_TRY_ASSIGN(const std::string bytes, decode_skin(image));
  std::string entry_id;
  if (id) {
    entry_id = *id;
  } else {
    LC_TRY_ASSIGN(entry_id, random_uuid_hex());
  }
  LC_TRY_ASSIGN(const std::filesystem::path picture, skin_file_path(data, entry_id));
  // The picture and the entry change together: two saves of one skin at once
  // leave one save's picture, whole, beside that save's entry.
  PathLock lock(closet_file(data));
  LC_TRY(create_folders(picture.parent_path()));
  // The temporary file sits beside the picture, as <id>.png.tmp.
  std::filesystem::path temp = picture;
  temp += ".tmp";
  LC_TRY(replace_file(picture, temp, bytes, Flush::Durable));

  // Read only once the lock is held; a list read earlier could miss another save's entry and erase
  // it when written back.
  LC_TRY_ASSIGN(std::vector<Saved> list, read_closet(data));
  Saved entry{entry_id, closet_name(name), model};
  if (const Saved* same = find_saved(list, entry_id)) {
    // The pointer's distance from the start of the list is the entry's index, so an edited skin
    // keeps its place.
    list[static_cast<std::size_t>(same - list.data())] = std::move(entry);
  } else {
    list.insert(list.begin(), std::move(entry));
  }
  LC_TRY(write_closet(closet_file(data), list));
  return entry_id;
}

std::vector<SavedSkin> saved_skin_entries(const std::vector<Saved>& list, const std::filesystem::path& data) {
  std::vector<SavedSkin> out;
  for (const auto& saved : list) {
    auto path = skin_file_path(data, saved.id);
    // An entry with an unusable id or an unreadable picture is skipped, so one bad entry does not
    // hide the rest.
    if (!path) continue;
    auto bytes = read_file(*path);
    if (!bytes) continue;
    out.push_back({saved, png_data_url(*bytes)});
  }
  return out;
}

Status delete_saved_skin(const std::filesystem::path& data, std::string_view id) {
  // Held to the end, so that a save of the same id meanwhile keeps its picture.
  PathLock lock(closet_file(data));
  LC_TRY_ASSIGN(std::vector<Saved> list, read_closet(data));
  std::erase_if(list, [&](const Saved& saved) { return saved.id == id; });
  // The list is written before the picture goes, so a failed write leaves the picture in place.
  LC_TRY(write_closet(closet_file(data), list));
  LC_TRY_ASSIGN(const std::filesystem::path picture, skin_file_path(data, id));
  std::error_code ec;
  // remove returns false both for a real error, which sets ec, and for a file that was not there,
  // which leaves ec clear. The second case needs an error code made for it.
  if (!std::filesystem::remove(picture, ec)) {
    return fail_io(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
  }
  return {};
}

Result<PickedSkin> picked_skin(const std::filesystem::path& file) {
  LC_TRY_ASSIGN(const std::string bytes, read_file(file));
  // Checked before decoding, so a file of the wrong kind or size gives InvalidSkin and not a
  // decoder error.
  if (!is_skin_png(bytes)) return fail(ErrorKind::InvalidSkin);
  LC_TRY_ASSIGN(const RgbaPicture picture, decode_picture(bytes));
  return PickedSkin{utf8_lossy(name_without_extension(file)), guess_skin_model(picture), png_data_url(bytes)};
}

nlohmann::ordered_json saved_skins_to_json(const std::vector<SavedSkin>& skins) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& skin : skins) {
    // Starts from the same fields as skins.json and adds the image, so a field added to
    // saved_to_json appears in both the file and the page's data.
    nlohmann::ordered_json entry = saved_to_json(skin.saved);
    entry["image"] = skin.image;
    array.push_back(std::move(entry));
  }
  return array;
}

nlohmann::ordered_json picked_skin_to_json(const PickedSkin& skin) {
  return nlohmann::ordered_json{
      {"name", skin.name}, {"model", skin_model_word(skin.model)}, {"image", skin.image}};
}

}  // namespace launcher_core
