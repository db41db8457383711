// The whole road of a player: a cold install of a version shaped like a real
// one from a distant host, then play until the game shows its window. Run by
// bench/run.sh.
//
//   serve <port-file>                          the vendor's hosts and the game services (until SIGTERM)
//   install <base-url> <data> <version> <out> one install into the data folder; phases to <out>
//   play <base-url> <data> <out>               one play of the installed instance; times to <out>
//   report <base-url> <work> [rounds]          runs every measurement and prints the table

#include <fmt/format.h>
#include <httplib.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/download/measure.h"
#include "bench/download/server.h"
#include "bench/road/game_world.h"
#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "core/install/install.h"
#include "core/instances/instance_store.h"
#include "core/launch/play_job.h"
#include "core/launcher.h"
#include "tests/support/memory_vault.h"

namespace fs = std::filesystem;
using launcher_core::JobStage;

namespace {

// install_once saves the instance under this id and play_once loads it again. The two run as
// separate processes, so the id and the data folder are all they share.
constexpr const char* kInstanceId = "road";
// The account, its stored secret and the profile answer in kProfileJson all carry this id, so the
// two constants must change together.
constexpr const char* kProfileId = "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10";
constexpr const char* kProfileJson =
    R"({"id":"4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10","name":"Steve","skins":[],"capes":[]})";
// Before its file list, an install reads the version manifest, the version
// document, the asset index, the runtime index and the runtime manifest, one
// after the other.
constexpr int kDocumentRequests = 5;
// The report's printed text writes the delay out as 30 ms, so a change to bench::kAnswerDelay
// needs those strings changed too.
constexpr double kDelaySeconds = std::chrono::duration<double>(bench::kAnswerDelay).count();

// The handlers hold the world by reference and hand out views into it, so it has to outlive the
// server: it is built before bench::serve starts and destroyed after that returns.
int serve(const fs::path& port_file) {
  const bench::GameWorld world;
  return bench::serve(port_file, {}, {}, [&world](httplib::Server& server) {
    // Routes are tried in the order they are registered. The pattern below matches this path as
    // well and would look it up in the world, so this route must come first.
    server.Get("/world/files", [&world](const httplib::Request&, httplib::Response& res) {
      res.set_content(world.file_list(), "text/plain");
    });
    // "/delayed/v1/x" gives "/delayed" and "/v1/x". A plain "/v1/x" leaves the first group
    // unmatched and lands whole in the second, so both forms reach the same body.
    server.Get(R"((/delayed)?(/.*))", [&world](const httplib::Request& req, httplib::Response& res) {
      // The sleep holds the worker thread of this connection, so waits overlap only as far as the
      // server has workers to spare.
      if (req.matches[1].matched) std::this_thread::sleep_for(bench::kAnswerDelay);
      if (req.matches[2] == "/minecraft/profile") {
        res.set_content(kProfileJson, "application/json");
        return;
      }
      const auto body = world.find(req.matches[2].str());
      if (!body) {
        res.status = 404;
        return;
      }
      const std::string_view bytes = *body;
      // The lambda copies the view, not the body, so a large jar costs no extra memory per
      // request.
      res.set_content_provider(bytes.size(), "application/octet-stream",
                               [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 // Each call sends at most 1 MiB and is repeated with a higher
                                 // offset until the size is reached: a body of 2.5 MiB takes three
                                 // calls.
                                 return sink.write(bytes.data() + offset,
                                                   std::min<std::size_t>(length, 1 << 20));
                               });
    });
  });
}

launcher_core::Result<launcher_core::Launcher> open_launcher(const std::string& base, const fs::path& data) {
  launcher_core::LauncherOptions options;
  options.endpoints = launcher_core::Endpoints::all_at(base);
  return launcher_core::Launcher::open(data, options);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes: wall, then the start of checking, downloading and finishing (s),
// then the growth of the peak memory during the install (KiB).
int install_once(const std::string& base, const fs::path& data, const std::string& version,
                 const fs::path& out) {
  // Taken before the launcher opens, so the wall time and the stage times include opening it and
  // saving the instance.
  const auto start = std::chrono::steady_clock::now();
  auto launcher = open_launcher(base, data);
  if (!launcher) {
    std::cerr << "install: " << launcher.error().debug() << '\n';
    return 2;
  }
  launcher_core::Instance instance;
  instance.id = kInstanceId;
  instance.name = "The road";
  instance.minecraft = version;
  instance.memory_mb = 256;
  instance.created = 1700000000;
  // The install is given only the id, so the instance must be on disk before it starts.
  if (auto saved = launcher_core::save_instance(data, instance); !saved) {
    std::cerr << "install: " << saved.error().debug() << '\n';
    return 2;
  }
  // Guards first_seen, so that progress may be called from more than one thread.
  std::mutex mutex;
  std::map<JobStage, double> first_seen;
  const auto progress = [&](JobStage stage, std::uint64_t, std::uint64_t) {
    std::lock_guard lock(mutex);
    // emplace does nothing when the stage is already in the map, so later reports of a stage leave
    // its first time alone.
    first_seen.emplace(stage, seconds_since(start));
  };
  // The peak only ever rises, so the difference is what the install added above everything before
  // it, and 0 if it stayed below the earlier peak.
  const long before = bench::peak_kib_so_far();
  auto installed = launcher_core::install::install(*launcher, kInstanceId, progress, false);
  const double wall = seconds_since(start);
  if (!installed) {
    std::cerr << "install: " << installed.error().debug() << '\n';
    return 1;
  }
  // install_round reads these five numbers by position, so their order is a contract between the
  // two. A stage that was never reported is written as 0.
  std::ofstream(out, std::ios::trunc)
      << wall << ' ' << first_seen[JobStage::Checking] << ' ' << first_seen[JobStage::Downloading] << ' '
      << first_seen[JobStage::Finishing] << ' ' << bench::peak_kib_so_far() - before << '\n';
  return 0;
}

// The clock /proc counts process start times in.
double boot_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// When the process was made, in boot_seconds, to the kernel's tick (10 ms).
double process_start(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The fields after the command's name, which may hold spaces, start after its ")".
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  // The first field after the name is the third of the line, so counting from 3 to 22 leaves the
  // start time, field 22, in this string.
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  // The field counts clock ticks since boot: at 100 ticks a second, 123456 becomes 1234.56 s.
  return std::stod(field) / ::sysconf(_SC_CLK_TCK);
}

// Writes: from the play command to the game's process (s), and from then to
// the watch seeing the game's window line (s).
int play_once(const std::string& base, const fs::path& data, const fs::path& out) {
  auto launcher = open_launcher(base, data);
  if (!launcher) {
    std::cerr << "play: " << launcher.error().debug() << '\n';
    return 2;
  }
  // The vault lives in this process's memory, so every play stores the secret afresh and no system
  // keyring is involved.
  auto vault = std::make_shared<vantorel_test::MemoryVault>();
  // Used for the token's expiry and as the services' clock, so both judge the hour of validity by
  // the same time.
  const auto unix_now = [] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  // A signed-in player whose game token is still good: play asks only for the profile.
  launcher_core::Secret secret;
  secret.refresh = "refresh";
  secret.minecraft = "game-token";
  secret.expires = unix_now() + 3600;
  launcher_core::Accounts accounts;
  accounts.active = kProfileId;
  launcher_core::Account steve;
  steve.id = kProfileId;
  steve.name = "Steve";
  accounts.list.push_back(steve);
  // The secret and the account list are stored apart and joined by the profile id; play needs
  // both, so either failure ends the run before anything is timed.
  if (!launcher_core::store_secret(*vault, kProfileId, secret) ||
      !launcher_core::save_accounts(data, accounts)) {
    std::cerr << "play: cannot store the account\n";
    return 2;
  }
  // No presence process and the watch as the program sets it.
  launcher_core::launch::PlayServices services;
  services.accounts.vault = vault;
  services.accounts.configured_client_id = "01234567-89ab-cdef-0123-456789abcdef";
  services.accounts.clock = unix_now;

  // Read once the launcher is open and the account stored, so that setup is not counted. It uses
  // the boot clock because process_start answers in that clock.
  const double command = boot_seconds();
  auto played = launcher_core::launch::play_job(*launcher, services, kInstanceId, {});
  const double shown = boot_seconds();
  // The process id comes from the saved instance, and is looked up even when play failed, so that
  // a game already started is still killed.
  const auto instance = launcher_core::load_instance(data, kInstanceId);
  if (instance && instance->process) {
    const auto pid = static_cast<pid_t>(*instance->process);
    // Read before the kill, as the /proc entry goes away with the process. The negative pid below
    // signals the whole process group, which relies on the game leading its own.
    const double started = process_start(pid);
    ::kill(-pid, SIGKILL);
    // With the command at 100.00, the process at 100.08 and the return at 101.33, this writes 0.08
    // and 1.25.
    std::ofstream(out, std::ios::trunc) << started - command << ' ' << shown - started << '\n';
  }
  if (!played) {
    std::cerr << "play: " << played.error().debug() << '\n';
    return 1;
  }
  return 0;
}

// The values must not be empty, as both ends are dereferenced. For 0.08 and 0.12 with scale 1000
// and "ms" the result is "80-120 ms".
std::string spread(const std::vector<double>& values, double scale, const char* unit) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return fmt::format("{:.0f}-{:.0f} {}", *low * scale, *high * scale, unit);
}

// Reading stops at the first thing that is no number, and a file that cannot be opened gives an
// empty list. Callers index the result by position.
std::vector<double> read_numbers(const fs::path& file) {
  std::ifstream in(file);
  std::vector<double> out;
  for (double value = 0; in >> value;) out.push_back(value);
  return out;
}

// The error names argv[1], which is the subcommand when this program runs itself, so argv needs at
// least two entries. The measurement is handed over only on success.
void run_or_throw(const std::vector<std::string>& argv, bench::Measured* measured = nullptr) {
  const bench::Measured m = bench::run_measured(argv);
  if (m.exit_code != 0)
    throw std::runtime_error(argv[1] + " failed with exit code " + std::to_string(m.exit_code));
  if (measured != nullptr) *measured = m;
}

// Times are in seconds. The four phases from documents to finishing add up to wall, because each
// ends where the next begins.
struct InstallRound {
  double wall, documents, checking, downloading, finishing;
  long growth_kib, peak_kib;
  double cpu;
};

InstallRound install_round(const std::string& self, const std::string& base, const fs::path& data,
                           const std::string& version, const fs::path& work) {
  // Without an empty data folder the install would find files from the round before. The sync then
  // flushes pending writes, so they do not slow the timed run.
  fs::remove_all(data);
  ::sync();
  bench::Measured m;
  // A child process for each install gives each its own peak memory and CPU time, untouched by
  // earlier rounds.
  run_or_throw({self, "install", base, data.string(), version, (work / "install.out").string()}, &m);
  const auto n = read_numbers(work / "install.out");
  // The file holds start times and the phases are their differences: 10, 1, 1.5 and 9 give
  // documents 1, checking 0.5, downloading 7.5 and finishing 1.
  return {n[0],       n[1],         n[2] - n[1], n[3] - n[2], n[0] - n[3], static_cast<long>(n[4]),
          m.peak_kib, m.cpu_seconds};
}

int report(const std::string& base, const fs::path& work, int rounds) {
  // The link gives the full path of the running binary, so the children are the same build
  // whatever the working folder.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string delayed = base + "/delayed";
  fmt::print("Road benchmark against {} (loopback, 30 ms before every answer), {} processors, load {:.1f}\n",
             base, ::sysconf(_SC_NPROCESSORS_ONLN), [] {
               double load[1] = {0};
               ::getloadavg(load, 1);
               return load[0];
             }());

  // The reference: curl fetching the same files from the same host.
  httplib::Client client(base.substr(0, base.find('/', 8)));
  const auto listing = client.Get("/world/files");
  if (!listing || listing->status != 200) throw std::runtime_error("no file list from the server");
  const fs::path curl_dest = work / "curl-dest";
  std::istringstream paths(listing->body);
  std::size_t files = 0;
  {
    // The inner block closes the config, and so flushes it, before curl reads it.
    std::ofstream config(work / "road.curl", std::ios::trunc);
    // The count doubles as the output name, so files with equal names cannot overwrite each other;
    // afterwards it is the total used for the waits.
    for (std::string path; std::getline(paths, path); ++files)
      config << "url = \"" << delayed << path << "\"\noutput = \""
             << (curl_dest / std::to_string(files)).string() << "\"\n";
  }

  const fs::path data = work / "road-data";
  std::vector<InstallRound> full, quarter;
  std::vector<double> curl, to_start, to_window;
  for (int round = 0; round < rounds; ++round) {
    // The order matters: both plays use the folder this install leaves behind, and the quarter
    // install below wipes it.
    full.push_back(install_round(self, delayed, data, bench::kWorldVersion, work));
    for (int play = 0; play < 2; ++play) {
      run_or_throw({self, "play", delayed, data.string(), (work / "play.out").string()});
      const auto n = read_numbers(work / "play.out");
      to_start.push_back(n[0]);
      to_window.push_back(n[1]);
    }
    quarter.push_back(install_round(self, delayed, data, bench::kWorldQuarterVersion, work));
    // Emptied so each round writes new files, and made again because curl does not create the
    // folder by itself here.
    fs::remove_all(curl_dest);
    fs::create_directories(curl_dest);
    ::sync();
    bench::Measured m;
    // With --fail an HTTP error gives a non-zero exit, so a missing file stops the report instead
    // of making curl look fast. The 16 matches the divisor in the waits below.
    run_or_throw({"curl", "--parallel", "--parallel-max", "16", "-s", "-S", "--no-progress-meter", "--fail",
                  "-K", (work / "road.curl").string()},
                 &m);
    curl.push_back(m.seconds);
  }
  fs::remove_all(data);
  fs::remove_all(curl_dest);

  // Takes a pointer to a member, so the same lambda serves the double and the long fields.
  const auto pick = [](const std::vector<InstallRound>& rows, auto field) {
    std::vector<double> out;
    for (const auto& row : rows) out.push_back(static_cast<double>(row.*field));
    return out;
  };
  const double wall = bench::median(pick(full, &InstallRound::wall));
  const double downloading = bench::median(pick(full, &InstallRound::downloading));
  const double waits = kDocumentRequests * kDelaySeconds;
  std::vector<double> shares;
  // A wall of 10 s with 9.35 s of downloading and 0.15 s of document waits leaves 0.5 s, a share
  // of 5 %. The share is taken per round, so its parts come from the same run.
  for (const auto& row : full) shares.push_back((row.wall - row.downloading - waits) / row.wall);
  const double share = bench::median(shares);
  bool met = true;

  fmt::print("\n(a) install of {} ({} files), cold, median of {} rounds\n", bench::kWorldVersion, files,
             rounds);
  fmt::print("  {:<44} {:>8.3f} s  ({})\n", "wall", wall,
             spread(pick(full, &InstallRound::wall), 1000, "ms"));
  fmt::print("  {:<44} {:>8.3f} s\n", "  documents and file list",
             bench::median(pick(full, &InstallRound::documents)));
  fmt::print("  {:<44} {:>8.3f} s\n", "  checking", bench::median(pick(full, &InstallRound::checking)));
  fmt::print("  {:<44} {:>8.3f} s\n", "  downloading", downloading);
  fmt::print("  {:<44} {:>8.3f} s\n", "  file work", bench::median(pick(full, &InstallRound::finishing)));
  // What the distance alone costs: 16 transfers in flight each wait once per
  // file, and the documents are read one after another before them.
  const double waits_floor = files * kDelaySeconds / 16 + waits;
  // For 4,000 files the floor would be 4000 x 0.03 / 16 + 0.15 = 7.65 s.
  fmt::print("  {:<44} {:>8.3f} s  ({} x 30 ms / 16 + {} x 30 ms; the install takes {:.2f}x that)\n",
             "the waits alone", waits_floor, files, kDocumentRequests, wall / waits_floor);
  fmt::print("  {:<44} {:>8.3f} s\n", "curl --parallel-max 16, the same files", bench::median(curl));
  fmt::print("  {:<44} {:>8.2f}x\n", "install / curl (the install does more)", wall / bench::median(curl));
  const bool share_met = share < 0.10;
  fmt::print(
      "  {:<44} {:>7.1f} %  ({} x 30 ms of document waits counted as network; target under 10 %: {})\n",
      "launcher's own share of the wall time", share * 100, kDocumentRequests, share_met ? "met" : "NOT met");
  met &= share_met;
  fmt::print("  {:<44} {:>8.2f} s  of CPU\n", "install CPU time",
             bench::median(pick(full, &InstallRound::cpu)));

  const double full_growth = bench::median(pick(full, &InstallRound::growth_kib)) / 1024;
  const double quarter_growth = bench::median(pick(quarter, &InstallRound::growth_kib)) / 1024;
  // A quarter growth of 20 MiB allows 29 MiB for the full set. The fixed 4 MiB keeps small noise
  // from failing the test when both growths are tiny.
  const bool flat = full_growth <= quarter_growth * 1.25 + 4;
  fmt::print("  {:<44} {:>8.1f} MiB peak, {:.1f} MiB growth\n", "memory, 4,000 asset objects",
             bench::median(pick(full, &InstallRound::peak_kib)) / 1024, full_growth);
  fmt::print("  {:<44} {:>8.1f} MiB peak, {:.1f} MiB growth\n", "memory, 1,000 asset objects",
             bench::median(pick(quarter, &InstallRound::peak_kib)) / 1024, quarter_growth);
  // The lower bound of 0.1 MiB avoids a division by zero when the quarter install did not raise
  // the peak.
  fmt::print("  {:<44} {:>8.2f}x  (target flat, at most 1.25x + 4 MiB: {})\n", "growth, 4x the objects",
             full_growth / std::max(quarter_growth, 0.1), flat ? "met" : "NOT met");
  // 4000 less 1000 is 3000 objects, so 6 MiB more growth would come to about 2.05 KiB for each.
  const double extra_files = (bench::kAssetObjects - bench::kAssetObjects / 4.0);
  fmt::print(
      "  {:<44} {:>8.2f} KiB  (each file's address, path and digest, held while the list is fetched)\n",
      "growth per asset object", (full_growth - quarter_growth) * 1024 / extra_files);
  met &= flat;

  const double start_ms = bench::median(to_start) * 1000;
  // to_start holds two plays per round, so the default three rounds give a median of six.
  const bool start_met = start_ms < 150;
  fmt::print("\n(b) play of the installed instance with the fixture game, median of {} runs\n",
             to_start.size());
  fmt::print("  {:<44} {:>8.0f} ms ({}; process start times to 10 ms; target under 150 ms: {})\n",
             "play command to the game's process", start_ms, spread(to_start, 1000, "ms"),
             start_met ? "met" : "NOT met");
  fmt::print("  {:<44} {:>8.0f} ms ({}; the watch looks every 250 ms)\n", "process to the window line seen",
             bench::median(to_window) * 1000, spread(to_window, 1000, "ms"));
  met &= start_met;
  // Each target was joined in with &=, so one miss decides the verdict while every figure is still
  // printed.
  return bench::print_verdict(met);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's name is dropped, so args[0] is the subcommand. A wrong number of arguments falls
  // through to the usage text and exit code 2.
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "serve") return serve(args[1]);
    if (args.size() == 5 && args[0] == "install") return install_once(args[1], args[2], args[3], args[4]);
    if (args.size() == 4 && args[0] == "play") return play_once(args[1], args[2], args[3]);
    // Three rounds unless given. A count that is no number makes std::stoi throw, which ends in
    // the handler below with exit code 1.
    if ((args.size() == 3 || args.size() == 4) && args[0] == "report")
      return report(args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 3);
  } catch (const std::exception& e) {
    std::cerr << "vantorel_road_bench: " << e.what() << '\n';
    return 1;
  }
  std::cerr
      << "usage: vantorel_road_bench serve <port-file> | install <base-url> <data> <version> <out> | play "
         "<base-url> <data> <out> | report <base-url> <work-folder> [rounds]\n";
  return 2;
}
