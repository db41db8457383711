// The download benchmark: the engine against curl and aria2c on a local
// server, and the engine's verification against sha1sum. Run by bench/run.sh.
//
//   serve <port-file> [<cert> <key>]   the local server (until SIGTERM), with TLS when given a certificate
//   fetch <manifest> [<roots> <growth>] the engine downloads the listed files, trusting only the roots
//                                      of that PEM file, and writes the growth of its peak memory (KiB)
//   verify <manifest>                  the engine checks the listed files with their digests
//   lists <base-url> <small|large|many|mix> <dest> <prefix>
//                                      writes <prefix>.manifest, .curl and .aria2 for manual runs
//   report <base-url> <work> [rounds [<tls-base-url> <roots>]]
//                                      runs every measurement and prints the table

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/download/corpus.h"
#include "bench/download/measure.h"
#include "bench/download/server.h"
#include "core/net/download.h"

namespace fs = std::filesystem;
using launcher_core::DownloadItem;

namespace {

// The delay as fractional seconds, for the waiting floors. The reports spell out "30 ms" in their
// texts, so a change of kAnswerDelay has to be carried there by hand.
constexpr double kDelaySeconds = std::chrono::duration<double>(bench::kAnswerDelay).count();

// Runs as a child process of the report, so that one download is measured by itself. It ends with
// 2 when the client cannot be built and 1 when the download fails; measure_tools stops the
// benchmark on either.
int fetch(const fs::path& manifest, const std::string& roots = {}, const fs::path& growth_file = {}) {
  const auto items = bench::read_manifest(manifest);
  launcher_core::NetPolicy policy;
  policy.certificate_bundle = roots;
  auto client = launcher_core::HttpClient::build(policy);
  if (!client) {
    std::cerr << "fetch: " << client.error().debug() << '\n';
    return 2;
  }
  // Taken once the manifest is loaded and the client built, so the memory they need belongs to the
  // baseline and not to the growth.
  const long before = bench::peak_kib_so_far();
  auto result = launcher_core::download_all(**client, items, false, {});
  if (!result) {
    std::cerr << "fetch: " << result.error().debug() << '\n';
    return 1;
  }
  // Each run truncates the file, so after several rounds it holds the growth of the last one.
  if (!growth_file.empty())
    std::ofstream(growth_file, std::ios::trunc) << bench::peak_kib_so_far() - before << '\n';
  return 0;
}

int verify(const fs::path& manifest) {
  const auto items = bench::read_manifest(manifest);
  auto missing = launcher_core::find_missing_files(items, true, {});
  // An error and a non-empty list both end in exit code 1, so a timing of a run that found
  // differing files never enters the figures.
  if (!missing || !missing->empty()) {
    std::cerr << "verify: "
              << (missing ? std::to_string(missing->size()) + " files differ" : missing.error().debug())
              << '\n';
    return 1;
  }
  return 0;
}

// The name is also the key under which measure_tools files the figures, so the names within one
// list must differ.
struct Tool {
  std::string name;
  std::vector<std::string> argv;
};

struct Figures {
  double seconds = 0;      // median of the rounds
  long peak_kib = 0;       // largest of the rounds
  double cpu_seconds = 0;  // median of the rounds
};

bool all_present(const std::vector<DownloadItem>& items) {
  return std::all_of(items.begin(), items.end(),
                     [](const DownloadItem& item) { return launcher_core::is_file_current(item, true); });
}

// Each address is followed by the output path that belongs to it. Both are written between quotes
// without escaping, so they must not hold a quote or a backslash.
void write_curl_config(const fs::path& file, const std::vector<DownloadItem>& items) {
  std::ofstream out(file, std::ios::trunc);
  for (const auto& item : items) out << "url = \"" << item.url << "\"\noutput = \"" << item.path << "\"\n";
}

// Just the file name is written, since the folder comes from the -d option in fetch_tools; this
// fits lists that put all files in one folder. The indent matters: aria2c takes an indented line
// as an option of the address above it.
void write_aria2_input(const fs::path& file, const std::vector<DownloadItem>& items) {
  std::ofstream out(file, std::ios::trunc);
  for (const auto& item : items)
    out << item.url << "\n  out=" << fs::path(item.path).filename().string() << '\n';
}

// The set's list for each client: "<prefix>.manifest", ".curl" and ".aria2".
std::vector<DownloadItem> write_lists(const bench::FileSet& set, const std::string& base,
                                      const fs::path& dest, const fs::path& prefix) {
  // The destination given here must be the one later passed to fetch_tools and measure_tools: the
  // manifest and the curl list carry full paths, while aria2c learns the folder from its command
  // line.
  const auto items = bench::set_items(set, base, dest);
  bench::write_manifest(prefix.string() + ".manifest", items);
  write_curl_config(prefix.string() + ".curl", items);
  write_aria2_input(prefix.string() + ".aria2", items);
  return items;
}

// Runs every tool `rounds` times, interleaved, each into an empty folder.
std::map<std::string, Figures> measure_tools(const std::vector<Tool>& tools, const fs::path& dest,
                                             const std::vector<DownloadItem>& expected, int rounds,
                                             bool fresh_dest) {
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, std::vector<double>> cpu;
  std::map<std::string, Figures> figures;
  for (int round = 0; round < rounds; ++round) {
    // Going through all tools within each round spreads a slow spell of the machine over them,
    // instead of letting it fall on the rounds of a single tool.
    for (const auto& tool : tools) {
      // The verify report passes false, because its files are the input and must outlive every
      // run. For downloads the folder is emptied so no tool finds files left by the one before.
      if (fresh_dest) {
        fs::remove_all(dest);
        fs::create_directories(dest);
      }
      // Earlier rounds' writes go to disk now, not during this one.
      ::sync();
      const bench::Measured m = bench::run_measured(tool.argv);
      if (m.exit_code != 0)
        throw std::runtime_error(tool.name + " failed with exit code " + std::to_string(m.exit_code));
      // This check runs after run_measured has returned, so hashing the files adds nothing to the
      // tool's time. It catches a tool that exits with 0 but left a file out or cut it short.
      if (!all_present(expected)) throw std::runtime_error(tool.name + " left files missing or wrong");
      times[tool.name].push_back(m.seconds);
      cpu[tool.name].push_back(m.cpu_seconds);
      figures[tool.name].peak_kib = std::max(figures[tool.name].peak_kib, m.peak_kib);
    }
  }
  // With zero rounds there are no figures at all, and the callers' at() lookups throw; rounds must
  // be at least 1.
  for (auto& [name, f] : figures) {
    f.seconds = bench::median(times[name]);
    f.cpu_seconds = bench::median(cpu[name]);
  }
  return figures;
}

// Rates use the median time, with decimal megabytes but binary MiB for the peak. For example,
// 2,000 files of 16 KiB in 0.5 s print as 4000 files/s and 65.5 MB/s.
void print_row(const std::string& name, const Figures& f, std::size_t files, std::uint64_t bytes) {
  fmt::print("  {:<34} {:>8.3f} s {:>10.0f} files/s {:>9.1f} MB/s {:>8.1f} MiB peak\n", name, f.seconds,
             files / f.seconds, bytes / f.seconds / 1e6, f.peak_kib / 1024.0);
}

// A target of 0 only shows the ratio.
bool print_ratio(const std::string& what, double ratio, double target) {
  if (target <= 0) {
    fmt::print("  {:<58} {:>6.2f}x\n", what, ratio);
    return true;
  }
  // The unrounded ratio is compared, so 1.996 prints as 2.00x and still misses a target of 2.0.
  // Callers form every ratio so that larger is better for the engine.
  const bool met = ratio >= target;
  fmt::print("  {:<58} {:>6.2f}x  (target {:.1f}x: {})\n", what, ratio, target, met ? "met" : "NOT met");
  return met;
}

// The least ratios report_set accepts, with 0 for a row that is shown but not judged. All tools
// fetch the same files, so the files/s and MB/s ratios against one tool are the same number; the
// separate targets choose which row decides.
struct SetTargets {
  double files_vs_curl;
  double files_vs_aria2c;
  double bytes_vs_curl;
  double bytes_vs_aria2c;
};

// The tools that fetch a list: the engine, curl and aria2c, each with 16
// transfers in flight.
std::vector<Tool> fetch_tools(const std::string& self, const fs::path& work, const std::string& list,
                              const fs::path& dest) {
  // The reports read these entries by position: 0 is the engine, 1 curl and 2 aria2c. The list
  // files must already stand in the work folder, written by write_lists under the same name. The
  // --fail option makes curl exit with an error on an HTTP error status, and --no-conf keeps a
  // user's own aria2c settings out of the comparison.
  return {
      {"engine (download_all)", {self, "fetch", (work / (list + ".manifest")).string()}},
      {"curl --parallel --parallel-max 16",
       {"curl", "--parallel", "--parallel-max", "16", "-s", "-S", "--no-progress-meter", "--fail", "-K",
        (work / (list + ".curl")).string()}},
      {"aria2c -j 16",
       {"aria2c", "-j", "16", "--no-conf", "-q", "--allow-overwrite=true", "--auto-file-renaming=false", "-d",
        dest.string(), "-i", (work / (list + ".aria2")).string()}},
  };
}

// `fastest_rate` is set to the bytes per second of the fastest tool.
bool report_set(const bench::FileSet& set, const std::string& label, const std::string& self,
                const std::string& base, const fs::path& work, int rounds, const SetTargets& targets,
                long& engine_peak, double& fastest_rate) {
  const fs::path dest = work / "dest";
  const auto items = write_lists(set, base, dest, work / set.name);
  const auto tools = fetch_tools(self, work, set.name, dest);
  const auto f = measure_tools(tools, dest, items, rounds, true);
  fs::remove_all(dest);

  const std::uint64_t bytes = set.total_bytes();
  fmt::print("\n{}: {} files of {} KiB, median of {} rounds\n", label, set.count, set.size / 1024, rounds);
  for (const auto& tool : tools) print_row(tool.name, f.at(tool.name), set.count, bytes);
  const double engine = f.at(tools[0].name).seconds;
  const double curl = f.at(tools[1].name).seconds;
  const double aria2c = f.at(tools[2].name).seconds;
  engine_peak = f.at(tools[0].name).peak_kib;
  // The shortest time gives the highest rate. The value from the large-file set later serves
  // report_latency as the speed at which the bytes can cross.
  fastest_rate = bytes / std::min({engine, curl, aria2c});
  bool met = true;
  // Times are inverted to compare speeds: curl at 3 s against the engine at 1.5 s gives 2.0. The
  // results are joined with &= and not &&, so a missed target does not keep the later rows from
  // being printed.
  met &= print_ratio("engine / curl, files/s", curl / engine, targets.files_vs_curl);
  met &= print_ratio("engine / aria2c, files/s", aria2c / engine, targets.files_vs_aria2c);
  met &= print_ratio("engine / curl, MB/s", curl / engine, targets.bytes_vs_curl);
  met &= print_ratio("engine / aria2c, MB/s", aria2c / engine, targets.bytes_vs_aria2c);
  return met;
}

// A distant host: 30 ms before the first byte of every answer, files sized as
// a real asset index sizes them. The floor is the larger of two things 16
// transfers in flight cannot go below: each waits out the delay once per
// file, and the bytes have to cross at the fastest rate this loopback showed
// in the large-file row.
bool report_latency(const std::string& self, const std::string& base, const fs::path& work, int rounds,
                    double loopback_rate) {
  const bench::FileSet& set = bench::asset_mix_files();
  const fs::path dest = work / "dest";
  // The address prefix selects the server's delayed answers; paths and digests are the same as
  // without it.
  const auto items = write_lists(set, base + "/delayed", dest, work / set.name);
  const auto tools = fetch_tools(self, work, set.name, dest);
  const auto f = measure_tools(tools, dest, items, rounds, true);
  fs::remove_all(dest);

  // Each bound alone is one no client can beat; their sum is not, as the
  // waits of some transfers overlap the bytes of others.
  const std::uint64_t bytes = set.total_bytes();
  // At 30 ms, 4,000 files over 16 transfers wait 4000 x 0.03 / 16 = 7.5 s.
  const double waits = set.count * kDelaySeconds / 16;
  const double crossing = bytes / loopback_rate;
  const double floor = std::max(waits, crossing);
  fmt::print(
      "\n(e) latency: {} files sized as a real asset index ({:.0f} MB), 30 ms before each answer, "
      "median of {} rounds\n",
      set.count, bytes / 1e6, rounds);
  for (const auto& tool : tools) print_row(tool.name, f.at(tool.name), set.count, bytes);
  fmt::print(
      "  {:<34} {:>8.3f} s   (the larger of {} x 30 ms / 16 = {:.3f} s and {:.0f} MB at {:.2f} GB/s = "
      "{:.3f} s)\n",
      "floor", floor, set.count, waits, bytes / 1e6, loopback_rate / 1e9, crossing);
  const double engine = f.at(tools[0].name).seconds;
  bool met = print_ratio("engine / curl", f.at(tools[1].name).seconds / engine, 1.0);
  met &= print_ratio("engine / aria2c", f.at(tools[2].name).seconds / engine, 2.0);
  // The target is the inverse of a limit on time: the engine may take at most 1.2 times the floor,
  // so a floor of 7.5 s allows 9.0 s.
  met &= print_ratio("floor / engine (at least 1/1.2)", floor / engine, 1 / 1.2);
  return met;
}

// 4,000 files of 75 to 225 KiB (about 600 MB), in 40 folders.
std::vector<DownloadItem> make_verify_files(const fs::path& root) {
  const std::string_view bytes = bench::corpus();
  std::vector<DownloadItem> items;
  for (std::size_t i = 0; i < 4000; ++i) {
    // The remainder runs from 0 to 153,600, which gives sizes from 76,800 to 230,400 bytes. The
    // factor scatters them: file 1 has 84,719 bytes, and file 20 wraps round to 81,579.
    const std::size_t size = 75 * 1024 + (i * 7919) % (150 * 1024 + 1);
    // Taking the offset modulo the corpus length less the file size keeps the whole slice inside
    // the corpus, so body has exactly the size recorded in the item.
    const std::string_view body = bytes.substr((i * 4099) % (bytes.size() - size), size);
    const fs::path path = root / std::to_string(i % 40) / std::to_string(i);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(body.data(), static_cast<std::streamsize>(size));
    auto hasher = launcher_core::hasher_for_hex(40);
    hasher->update(body);
    // The address stays empty, as these files are checked and not fetched. In the manifest it
    // becomes two tabs in a row, which read_manifest turns back into an empty text.
    items.push_back({size, "", path, hasher->finish_hex()});
  }
  return items;
}

bool report_verify(const std::string& self, const fs::path& work, int rounds) {
  const fs::path root = work / "verify";
  const auto items = make_verify_files(root);
  std::uint64_t bytes = 0;
  for (const auto& item : items) bytes += *item.size;
  const fs::path manifest = work / "verify.manifest";
  bench::write_manifest(manifest, items);
  // The folder goes through a shell in single quotes, so the work path must not contain one
  // itself.
  const std::string find = "find '" + root.string() + "' -type f -print0 | xargs -0 -P 8 ";
  // Without -n, xargs packs as many paths into one command as fit, which can leave fewer than
  // eight commands to run side by side. With -n 100 the 4,000 files make 40 batches for the eight
  // slots. Both forms are timed, and the engine is held against the faster one.
  const std::vector<Tool> tools = {
      {"engine (find_missing_files, verify)", {self, "verify", manifest.string()}},
      {"find | xargs -P 8 sha1sum", {"sh", "-c", find + "sha1sum"}},
      {"find | xargs -P 8 -n 100 sha1sum", {"sh", "-c", find + "-n 100 sha1sum"}},
  };
  // A first pass so every run finds the files in the page cache alike.
  bench::run_measured({"sh", "-c", find + "cat"});
  const auto f = measure_tools(tools, root, items, rounds, false);
  fs::remove_all(root);

  fmt::print("\n(c) verify: {} files, {:.0f} MB in all, warm cache, median of {} rounds\n", items.size(),
             bytes / 1e6, rounds);
  for (const auto& tool : tools) print_row(tool.name, f.at(tool.name), items.size(), bytes);
  const double engine = f.at(tools[0].name).seconds;
  const double fastest_xargs = std::min(f.at(tools[1].name).seconds, f.at(tools[2].name).seconds);
  return print_ratio("engine / fastest xargs line", fastest_xargs / engine, 1.0);
}

// Reads the single number a fetch wrote.
long read_number(const fs::path& file) {
  // The -1 stays when the file is missing or empty.
  long value = -1;
  std::ifstream(file) >> value;
  return value;
}

// Measures the same files three ways: as they are, against curl; with delayed answers; and spread
// over 256 folders. Every engine run writes its memory growth to the one shared file, so the order
// of running and reading matters.
bool report_tls(const std::string& self, const std::string& base, const fs::path& roots, const fs::path& work,
                int rounds) {
  const bench::FileSet& set = bench::kManyFiles;
  const fs::path dest = work / "dest";
  const fs::path growth = work / "growth";
  // The lists get the prefix "tls" instead of the set's name, so the delayed and spread manifests
  // can stand beside them under related names.
  const auto items = write_lists(set, base, dest, work / "tls");
  const auto delayed = bench::set_items(set, base + "/delayed", dest);
  bench::write_manifest(work / "tls-delayed.manifest", delayed);
  const std::string manifest = (work / "tls.manifest").string();
  // curl gets the same roots through --cacert as the engine does through its policy, so both check
  // the server's certificate against one bundle.
  const std::vector<Tool> tools = {
      {"engine (download_all)", {self, "fetch", manifest, roots.string(), growth.string()}},
      {"curl --parallel --parallel-max 16",
       {"curl", "--parallel", "--parallel-max", "16", "-s", "-S", "--no-progress-meter", "--fail", "--cacert",
        roots.string(), "-K", (work / "tls.curl").string()}},
  };
  const auto f = measure_tools(tools, dest, items, rounds, true);
  // Has to be read before the delayed runs start, since they overwrite the same file.
  const long growth_kib = read_number(growth);
  const std::vector<Tool> delayed_tools = {
      {"engine, 30 ms before each answer",
       {self, "fetch", (work / "tls-delayed.manifest").string(), roots.string(), growth.string()}},
  };
  const auto d = measure_tools(delayed_tools, dest, delayed, rounds, true);
  const long delayed_growth_kib = read_number(growth);
  // Sixteen transfers giving names in one folder queue on the kernel's lock
  // of that folder; the asset store spreads its objects over 256 folders.
  const auto spread = bench::set_items(set, base, dest, bench::Layout::AssetFolders);
  // The spread items have other paths than the first list, so they need a manifest of their own
  // and are also what measure_tools checks against.
  bench::write_manifest(work / "tls-spread.manifest", spread);
  const std::vector<Tool> spread_tools = {
      {"engine, files in 256 folders",
       {self, "fetch", (work / "tls-spread.manifest").string(), roots.string(), growth.string()}},
  };
  // These runs overwrite the growth file too, but it is not read again: the memory figure covers
  // the plain and the delayed runs.
  const auto s = measure_tools(spread_tools, dest, spread, rounds, true);
  fs::remove_all(dest);

  const std::uint64_t bytes = set.total_bytes();
  fmt::print("\n(d) TLS: {} files of {} KiB over https, median of {} rounds\n", set.count, set.size / 1024,
             rounds);
  for (const auto& tool : tools) print_row(tool.name, f.at(tool.name), set.count, bytes);
  print_row(delayed_tools[0].name, d.at(delayed_tools[0].name), set.count, bytes);
  print_row(spread_tools[0].name, s.at(spread_tools[0].name), set.count, bytes);
  const Figures& engine = f.at(tools[0].name);
  bool met = print_ratio("engine / curl, files/s", f.at(tools[1].name).seconds / engine.seconds, 2.0);

  // curl, in the same rounds, makes the same handshakes and checks the same
  // certificates against the same bundle: the CPU a client of its kind needs.
  const double cpu_per_file_ms = engine.cpu_seconds * 1000 / set.count;
  const double curl_cpu_per_file_ms = f.at(tools[1].name).cpu_seconds * 1000 / set.count;
  fmt::print("  {:<58} {:>6.3f} ms  (curl {:.3f} ms)\n", "engine CPU time per file", cpu_per_file_ms,
             curl_cpu_per_file_ms);
  // Less CPU per file means more files per CPU second, so curl's cost goes on top; at 1.0 the
  // engine may use as much CPU as curl but no more.
  met &= print_ratio("engine / curl, files per CPU second", curl_cpu_per_file_ms / cpu_per_file_ms, 1.0);
  fmt::print("  {:<58} {:>6.3f} ms  (the same files in 256 folders, as the asset store lays them out)\n",
             "engine CPU time per file, files in 256 folders",
             s.at(spread_tools[0].name).cpu_seconds * 1000 / set.count);

  // The floor here is the waiting alone, without the time the bytes need to cross that
  // report_latency also weighs.
  const double waits = set.count * kDelaySeconds / 16;
  fmt::print("  {:<58} {:>6.3f} s   (floor {} x 30 ms / 16 = {:.3f} s)\n", "engine with 30 ms delay",
             d.at(delayed_tools[0].name).seconds, set.count, waits);
  met &= print_ratio("floor / engine with 30 ms delay (at least 1/1.2)",
                     waits / d.at(delayed_tools[0].name).seconds, 1 / 1.2);

  // The larger of the two growths is judged, so a download with slow answers cannot hide behind
  // the quick one.
  const long worst_growth = std::max(growth_kib, delayed_growth_kib);
  const bool memory_met = worst_growth < 25 * 1000;
  fmt::print("  {:<58} {:>6.1f} MB  (target under 25 MB: {})\n", "engine memory growth during the install",
             worst_growth * 1024 / 1e6, memory_met ? "met" : "NOT met");
  met &= memory_met;
  return met;
}

int report(const std::string& base, const fs::path& work, int rounds, const std::string& tls_base = {},
           const fs::path& roots = {}) {
  // The engine is measured by starting this same program again with "fetch" or "verify", so each
  // run has a process of its own, as curl and aria2c do. The link under /proc gives the path of
  // the running program whatever the current folder is.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  fmt::print("Download benchmark against {} (loopback), {} processors\n", base,
             sysconf(_SC_NPROCESSORS_ONLN));
  long small_peak = 0;
  long large_peak = 0;
  double small_rate = 0;
  double loopback_rate = 0;
  bool met = true;
  met &= report_set(bench::kSmallFiles, "(a) small files", self, base, work, rounds, {2.0, 1.0, 0.0, 0.0},
                    small_peak, small_rate);
  // Must run before report_latency, which divides by the loopback_rate set here.
  met &= report_set(bench::kLargeFiles, "(b) large files", self, base, work, rounds, {0.0, 0.0, 1.0, 1.0},
                    large_peak, loopback_rate);
  met &= report_verify(self, work, rounds);
  if (!tls_base.empty()) met &= report_tls(self, tls_base, roots, work, rounds);
  met &= report_latency(self, base, work, rounds, loopback_rate);
  fmt::print("\nengine peak memory: {:.1f} MiB on 16 KiB files, {:.1f} MiB on 20 MiB files ({})\n",
             small_peak / 1024.0, large_peak / 1024.0,
             large_peak < small_peak + 16 * 1024 ? "does not grow with file size" : "GROWS with file size");
  // The large files may cost up to 16 MiB more peak memory than the small ones. With 20 MiB on
  // small files the large set must stay under 36 MiB, so holding even one whole 20 MiB file in
  // addition would miss the target.
  met &= large_peak < small_peak + 16 * 1024;
  return bench::print_verdict(met);
}

}  // namespace

// Each command is matched by its name and its exact number of arguments, so a wrong count falls
// through to the usage text and exit code 2. Exceptions from the commands end in exit code 1.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "serve") return bench::serve(args[1]);
    if (args.size() == 4 && args[0] == "serve") return bench::serve(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == "fetch") return fetch(args[1]);
    if (args.size() == 4 && args[0] == "fetch") return fetch(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == "verify") return verify(args[1]);
    if (args.size() == 5 && args[0] == "lists") {
      // A set name other than the three tested here selects the small files instead of failing.
      const bench::FileSet& set = args[2] == "large"  ? bench::kLargeFiles
                                  : args[2] == "many" ? bench::kManyFiles
                                  : args[2] == "mix"  ? bench::asset_mix_files()
                                                      : bench::kSmallFiles;
      write_lists(set, args[1], args[3], args[4]);
      return 0;
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == "report") {
      // Three rounds unless a number is given; text that does not start with a number makes
      // std::stoi throw, which the handler below reports.
      return report(args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 3);
    }
    // The TLS part needs both its address and the roots file. Giving the address alone makes five
    // arguments, which matches no report form and prints the usage.
    if (args.size() == 6 && args[0] == "report")
      return report(args[1], args[2], std::stoi(args[3]), args[4], args[5]);
  } catch (const std::exception& e) {
    std::cerr << "vantorel_download_bench: " << e.what() << '\n';
    return 1;
  }
  std::cerr << "usage: vantorel_download_bench serve <port-file> [<cert> <key>] | fetch <manifest> [<roots> "
               "<growth-file>] | verify <manifest> | lists <base-url> <small|large|many|mix> <dest> <prefix> "
               "| report "
               "<base-url> <work-folder> [rounds [<tls-base-url> <roots>]]\n";
  return 2;
}
