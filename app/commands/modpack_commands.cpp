// Modpacks and other launchers' instances: finding them, reading them in and
// writing an instance out as a pack.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/commands/content_commands.h"
#include "app/jobs/progress_reporter.h"
#include "core/content/content_search.h"
#include "core/fs/paths.h"
#include "core/modpacks/export_pack.h"
#include "core/modpacks/import_pack.h"
#include "core/modpacks/launcher_scan.h"

namespace vantorel::commands {

namespace {

// One import at a time across the program.
constexpr const char* kImportJob = "import";

// An unset HOME and an empty one both give nullopt, so the scan in find_launchers gets no empty
// path as a home folder.
std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::filesystem::path(home);
}

}  // namespace

// The import runs under the shared job name, not under an instance id, and its progress is
// reported under that same name. The lambda may capture by reference because run_job hands back
// the finished result before this function returns.
BodyResult import_pack(const Launcher& launcher, Jobs& jobs, const std::filesystem::path& path,
                       const AppHandle& app) {
  const launcher_core::ProgressFn progress = progress_reporter(app, kImportJob);
  LC_TRY_ASSIGN(const launcher_core::Imported imported, run_job(jobs, kImportJob, [&](std::stop_token stop) {
                  return launcher_core::import_pack(launcher, path, progress, stop);
                }));
  return launcher_core::imported_to_json(imported);
}

// No dialogs, a closed dialog and a relative path all answer null, so giving up the choice is not
// an error. An absolute path is answered as text; the pack itself is not opened here.
BodyResult pick_pack(bool folder, const AppHandle& app) {
  if (!app.dialogs) return nullptr;
  std::optional<std::filesystem::path> chosen;
  if (folder) {
    chosen = app.dialogs->open_folder("");
  } else {
    const std::vector<FileFilter> filters{{"Modpack", {"mrpack", "zip"}}};
    // The dialog answers a list. An empty one leaves chosen unset, otherwise its first entry is
    // taken.
    const auto files = app.dialogs->open_files("", filters, false);
    if (!files.empty()) chosen = files.front();
  }
  if (!chosen || !chosen->is_absolute()) return nullptr;
  return chosen->string();
}

// Answers false when no target was chosen and true once the job has succeeded; a failed job comes
// back as its error. The dialog comes before the job, so the instance's job name is not taken
// while the player is still choosing. For id "abc" the suggested file is "abc.mrpack".
BodyResult export_pack(const Launcher& launcher, Jobs& jobs, const std::string& id, const AppHandle& app) {
  if (!app.dialogs) return false;
  const std::vector<FileFilter> filters{{"Modrinth", {"mrpack"}}};
  const auto target = app.dialogs->save_file("", id + ".mrpack", filters);
  if (!target || !target->is_absolute()) return false;
  const launcher_core::ProgressFn progress = progress_reporter(app, id);
  // The job name is the instance id, the same one install_instance and play use, so an export
  // takes its turn with them.
  LC_TRY(run_job(jobs, id, [&](std::stop_token stop) {
    return launcher_core::export_pack(launcher, id, *target, progress, stop);
  }));
  return true;
}

BodyResult search_content(const Launcher& launcher, const std::string& id, launcher_core::ContentKind kind,
                          const std::string& query, std::uint32_t page) {
  return launcher_core::search_content(launcher, id, kind, query, page);
}

BodyResult find_launchers(const Launcher&) {
  return launcher_core::found_launchers_to_json(
      launcher_core::find_launchers(launcher_core::data_home(), home_folder()));
}

BodyResult look_into(const Launcher&, const std::filesystem::path& folder) {
  LC_TRY_ASSIGN(const auto found, launcher_core::look_into(folder));
  return launcher_core::found_instances_to_json(found);
}

}  // namespace vantorel::commands
