/*
 * Recognises another launcher's instance folder by its marker and turns it into an ImportPlan that
 * refers to the game folder by path, so nothing is copied here. read_instance_folder drives the
 * other functions: it asks the app database first, then looks for one marker file after another.
 * An absent or unreadable marker moves the search on, but once a marker has been read, the outcome
 * of its reader is final and no later format is tried.
 */
#include "core/modpacks/instance_folder.h"

#include <optional>
#include <string>
#include <system_error>

#include "core/fs/files.h"
#include "core/json/json_value.h"
#include "core/json/read.h"
#include "core/modpacks/app_database.h"
#include "core/modpacks/loader_tags.h"
#include "core/modpacks/prism_instance.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

namespace fs = std::filesystem;
using json::ObjectReader;
using json::Value;

// A file that is missing or cannot be read as UTF-8 text counts as absent.
std::optional<std::string> read_text_file(const fs::path& path) {
  auto text = read_file(path);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

// A leading byte-order mark makes the parse fail instead of being skipped.
Result<Value> parse_document(std::string_view text) {
  return json::parse(text, json::ParseOptions{.reject_bom = true});
}

// Looks the folder up by its own name in the database of its parent: for /data/profiles/Foo,
// read_app_db gets /data/profiles and the first row whose path is exactly "Foo" supplies the plan.
// A failed lookup gives nullopt rather than an error, so the caller can still try the file-based
// formats.
std::optional<ImportPlan> from_app_db(const fs::path& folder) {
  const std::string last = folder.filename().string();
  if (last.empty() || !is_valid_utf8(last) || !folder.has_parent_path()) return std::nullopt;
  const auto rows = read_app_db(folder.parent_path());
  if (!rows) return std::nullopt;
  for (const AppDbRow& row : *rows) {
    if (row.path != last) continue;
    ImportPlan plan;
    plan.name = row.name;
    plan.minecraft = row.minecraft;
    plan.loader = row.loader;
    plan.loader_version = row.loader_version;
    if (row.icon) plan.icon = fs::path(*row.icon);
    plan.source = FolderOverrides{folder};
    return plan;
  }
  return std::nullopt;
}

// A missing instance.cfg is tolerated and read as empty text. The game folder is looked for before
// pack_text is parsed, so a folder without one gives UnknownPack even when its mmc-pack.json is
// malformed.
Result<ImportPlan> from_prism(const fs::path& folder, std::string_view pack_text) {
  const std::string cfg = read_text_file(folder / "instance.cfg").value_or(std::string());
  std::optional<fs::path> game;
  // When both folders exist, ".minecraft" wins because the loop stops at the first hit. The
  // error_code overload turns a failed check into "not a directory" instead of an exception.
  for (const char* name : {".minecraft", "minecraft"}) {
    std::error_code ec;
    if (fs::is_directory(folder / name, ec)) {
      game = folder / name;
      break;
    }
  }
  if (!game) return fail(ErrorKind::UnknownPack);
  LC_TRY_ASSIGN(const auto components, parse_prism_pack(pack_text));
  return read_prism_instance(components, cfg, FolderOverrides{*game});
}

Result<ImportPlan> from_curse_instance(const fs::path& folder, std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, parse_document(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct CurseInstance"));
  ImportPlan plan;
  LC_TRY_ASSIGN(plan.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(plan.minecraft, r.required<std::string>("gameVersion", json::read_string));
  LC_TRY_ASSIGN(
      const auto base, r.optional<std::string>("baseModLoader", [](const Value& v) -> Result<std::string> {
        LC_TRY_ASSIGN(const ObjectReader loader, ObjectReader::open(v, "struct CurseInstanceLoader"));
        return loader.required<std::string>("name", json::read_string);
      }));
  // plan.minecraft must already be filled, because the game version is what gets stripped from the
  // tag. Without a baseModLoader the result is vanilla with no version.
  std::tie(plan.loader, plan.loader_version) = parse_loader_tag(base, plan.minecraft);
  plan.source = FolderOverrides{folder};
  return plan;
}

struct AtLoader {
  std::string type;
  std::string version;
};

// The top-level "id" is taken as the game version, while the instance's name and its optional
// loader sit inside the "launcher" object.
Result<ImportPlan> read_at_instance(const fs::path& folder, std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, parse_document(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct AtInstance"));
  ImportPlan plan;
  LC_TRY_ASSIGN(plan.minecraft, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(const Value* launcher, r.require("launcher"));
  LC_TRY_ASSIGN(const ObjectReader at, ObjectReader::open(*launcher, "struct AtLauncher"));
  LC_TRY_ASSIGN(plan.name, at.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(const auto loader,
                at.optional<AtLoader>("loaderVersion", [](const Value& v) -> Result<AtLoader> {
                  LC_TRY_ASSIGN(const ObjectReader l, ObjectReader::open(v, "struct AtLoader"));
                  AtLoader out;
                  LC_TRY_ASSIGN(out.type, l.required<std::string>("type", json::read_string));
                  LC_TRY_ASSIGN(out.version, l.required<std::string>("version", json::read_string));
                  return out;
                }));
  if (loader) {
    // A loader word that parse_loader_kind does not know falls back to vanilla instead of failing
    // the read.
    plan.loader = parse_loader_kind(loader->type).value_or(LoaderKind::Vanilla);
    plan.loader_version = loader->version;
  }
  plan.source = FolderOverrides{folder};
  return plan;
}

}  // namespace

Result<ImportPlan> read_instance_folder(const fs::path& given) {
  // With a trailing separator filename() would be empty, and from_app_db would give up before
  // looking at any row.
  const fs::path folder = without_trailing_separator(given);
  if (auto plan = from_app_db(folder)) return std::move(*plan);
  if (const auto pack = read_text_file(folder / "mmc-pack.json")) return from_prism(folder, *pack);
  if (const auto curse = read_text_file(folder / "minecraftinstance.json")) {
    return from_curse_instance(folder, *curse);
  }
  if (const auto at = read_text_file(folder / "instance.json")) {
    // An instance.json of another kind (this program's own, for one) is no ATLauncher instance.
    auto plan = read_at_instance(folder, *at);
    if (!plan) return fail(ErrorKind::UnknownPack);
    return plan;
  }
  return fail(ErrorKind::UnknownPack);
}

}  // namespace launcher_core
