/*
 * Gathers what the page needs at start-up into one JSON object and writes changed settings back.
 * bootstrap only supplies the built-in configuration; bootstrap_for loads the records and builds
 * the answer. save_settings answers the very JSON it wrote, so the page and settings.json hold the
 * same record. Both sides share the lower memory bound: it is reported at start-up and enforced on
 * saving.
 */
#include "app/commands/shell_commands.h"

#include <algorithm>

#include "core/accounts/account_store.h"
#include "core/accounts/client_id.h"
#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/json/read.h"

namespace vantorel {
extern const char kVersion[];
}

namespace vantorel::commands {

// The tag argument carries no data. It selects this overload when read_value meets a type that has
// no branch of its own.
Result<launcher_core::Settings> read_record(std::type_identity<launcher_core::Settings>,
                                            const launcher_core::json::Value& value) {
  return launcher_core::read_settings(value);
}

namespace {
// The least game memory the page offers, in MiB.
constexpr std::uint32_t kMinMemoryMb = 1024;
}  // namespace

BodyResult bootstrap(const Launcher& launcher) {
  return bootstrap_for(launcher, launcher_core::config());
}

// Settings or accounts that fail to load fail the whole answer; the page does not get a partial
// object.
BodyResult bootstrap_for(const Launcher& launcher, const launcher_core::Config& config) {
  // The page learns whether a client id could be taken from the configuration, not the id itself.
  const bool login_configured = launcher_core::client_id_from(config.microsoft_client_id).has_value();
  const bool cloud_configured = !config.cloud_url.empty();
  LC_TRY_ASSIGN(const launcher_core::Settings settings, launcher_core::load_settings(launcher.data_dir()));
  nlohmann::ordered_json memory = nlohmann::ordered_json::object();
  memory["min"] = kMinMemoryMb;
  memory["max"] = launcher_core::max_memory_mb();
  memory["total"] = launcher_core::total_memory_mb();
  LC_TRY_ASSIGN(const launcher_core::Accounts accounts, launcher_core::load_accounts(launcher.data_dir()));

  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["version"] = std::string(kVersion);
  out["loginConfigured"] = login_configured;
  out["cloudConfigured"] = cloud_configured;
  // Stored values are answered as they are, even a memoryMb out of bounds.
  out["settings"] = launcher_core::write_settings_json(settings);
  out["memory"] = std::move(memory);
  out["accounts"] = launcher_core::accounts_json(accounts);
  out["instances"] = launcher_core::instances_to_json(launcher_core::list_instances(launcher.data_dir()));
  return out;
}

BodyResult save_settings(const Launcher& launcher, const launcher_core::Settings& settings) {
  launcher_core::Settings stored = settings;
  // A memory_mb of 512 is stored as 1024, and a value above max_memory_mb() as that maximum. The
  // other fields are stored as they came.
  stored.memory_mb = std::clamp(stored.memory_mb, kMinMemoryMb, launcher_core::max_memory_mb());
  const auto record = launcher_core::write_settings_json(stored);
  LC_TRY(launcher_core::write_json_atomic(launcher.data_dir() / "settings.json", record));
  return record;
}
// The answer is null whatever the id; the cancelled job's own outcome goes to the caller waiting
// in run_job.
BodyResult cancel(Jobs& jobs, const std::string& id) {
  jobs.cancel(id);
  return nullptr;
}

}  // namespace vantorel::commands
