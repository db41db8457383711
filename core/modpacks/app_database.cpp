/*
 * Finds app.db beside the given folder, opens it read-only and turns its rows into AppDbRow
 * values. Two queries cover two schemas and return the same six columns in the same order, so one
 * loop reads either result. Failures up to preparing a query give no value, while a database
 * without rows gives an empty list.
 */
#include "core/modpacks/app_database.h"

#include <sqlite3.h>

#include <array>
#include <memory>
#include <system_error>

#include "core/modpacks/loader_tags.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

// The app's newer schema keeps the game and loader in content sets; older
// versions had them on the profile row.
constexpr const char* kContentSetQuery =
    "SELECT i.path, i.name, s.game_version, s.loader, s.loader_version, i.icon_path\n"
    "              FROM instances i JOIN instance_content_sets s ON s.id = i.applied_content_set_id";
// The columns must stay in the order of the query above, because the reading loop takes them by
// index.
constexpr const char* kProfileQuery =
    "SELECT path, name, game_version, mod_loader, mod_loader_version, icon_path FROM profiles";

// While another process holds a lock, SQLite keeps retrying for up to this long before it reports
// the database as busy.
constexpr int kBusyTimeoutMs = 1500;

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Null means the SQL did not compile, as happens when a table or column does not exist;
// read_app_db uses this to tell the schemas apart.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

std::optional<std::string> column_text(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  // An SQL NULL arrives as a null pointer and stays distinct from an empty text.
  if (text == nullptr) return std::nullopt;
  return utf8_lossy(reinterpret_cast<const char*>(text));
}

}  // namespace

// "/x/profiles/" has an empty last component, so one step up gives "/x/profiles". The check for a
// relative part stops at a root, which is its own parent and would loop forever.
std::filesystem::path without_trailing_separator(const std::filesystem::path& path) {
  std::filesystem::path out = path;
  while (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

std::optional<std::vector<AppDbRow>> read_app_db(const std::filesystem::path& launcher_folder) {
  const std::filesystem::path folder = without_trailing_separator(launcher_folder);
  if (!folder.has_relative_path()) return std::nullopt;
  const std::filesystem::path file = folder.parent_path() / "app.db";
  const std::string name = file.string();
  // SQLite takes the name as zero-terminated UTF-8, so an embedded zero would cut it short and
  // name a different file.
  if (name.find('\0') != std::string::npos || !is_valid_utf8(name)) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;

  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // SQLite can hand back a handle even when opening fails, so it is owned before the result is
  // checked.
  Database db(raw);
  if (opened != SQLITE_OK) return std::nullopt;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  Statement statement = prepare(db.get(), kContentSetQuery);
  if (!statement) statement = prepare(db.get(), kProfileQuery);
  if (!statement) return std::nullopt;

  std::vector<AppDbRow> rows;
  // A step that fails ends the read; the rows before it are kept.
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    if (sqlite3_column_count(statement.get()) != 6) continue;
    std::array<std::optional<std::string>, 6> columns;
    for (int i = 0; i < 6; ++i) columns[static_cast<std::size_t>(i)] = column_text(statement.get(), i);
    // Path, name and game version are required; a row without one is skipped and the read goes on.
    if (!columns[0] || !columns[1] || !columns[2]) continue;
    AppDbRow row;
    row.path = std::move(*columns[0]);
    row.name = std::move(*columns[1]);
    row.minecraft = std::move(*columns[2]);
    if (columns[3]) row.loader = parse_loader_kind(*columns[3]).value_or(LoaderKind::Vanilla);
    row.loader_version = std::move(columns[4]);
    row.icon = std::move(columns[5]);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace launcher_core
