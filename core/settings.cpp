/*
 * Reads and writes the settings record and derives memory figures from the machine's total.
 * load_settings hands the file's text to parse_settings, which parses it for read_settings; absent
 * members take defaults there, and an absent memoryMb is worked out from the total. That total is
 * read once from /proc/meminfo and shared by the default and the maximum.
 */
#include "core/settings.h"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>

#include "core/fs/files.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {
constexpr std::uint32_t kFallbackMemoryMb = 8192;

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

// Rounds up, because MemTotal leaves out memory the kernel reserves: 15900 MiB counts as 16 GiB.
std::uint32_t whole_gib(std::uint32_t total_mb) { return (total_mb + 1023) / 1024; }
}  // namespace

// Scans line by line for MemTotal; "MemTotal: 16384000 kB" gives 16000. A malformed entry ends the
// scan with the fallback.
std::uint32_t memory_mb_from_meminfo(std::string_view meminfo) {
  std::size_t start = 0;
  while (start <= meminfo.size()) {
    const auto end = meminfo.find('\n', start);
    const auto line = meminfo.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.starts_with("MemTotal:")) {
      auto rest = trim(line.substr(9));
      if (!rest.ends_with("kB")) return kFallbackMemoryMb;
      rest = trim(rest.substr(0, rest.size() - 2));
      // from_chars takes no leading plus, so one is dropped; the digit check below then refuses
      // any further sign or inner space.
      if (rest.starts_with('+')) rest.remove_prefix(1);
      if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return kFallbackMemoryMb;
      std::uint64_t kb = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
      if (ec != std::errc() || ptr != rest.data() + rest.size()) return kFallbackMemoryMb;
      // 2^42 kB is 2^32 MiB, the first total that no longer fits the 32-bit result.
      if (kb >= (std::uint64_t{1} << 42)) return kFallbackMemoryMb;
      return static_cast<std::uint32_t>(kb / 1024);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return kFallbackMemoryMb;
}

std::uint32_t total_memory_mb() {
  // A static local is initialised once even when threads race here; a failed read is kept as the
  // fallback for the rest of the process.
  static const std::uint32_t total = [] {
    auto text = read_file("/proc/meminfo");
    return text ? memory_mb_from_meminfo(*text) : kFallbackMemoryMb;
  }();
  return total;
}

// Half the rounded total, capped at 4096: 6 GiB gives 3072, 8 GiB or more gives 4096.
std::uint32_t default_memory_mb_for(std::uint32_t total_mb) {
  const std::uint32_t g = whole_gib(total_mb);
  if (g < 4) return 2048;
  return std::min<std::uint32_t>(4096, (g / 2) * 1024);
}

// Leaves 2 GiB out of the total, so 16 GiB gives 14336, with a floor of 2048. Testing g before
// subtracting keeps the unsigned value from wrapping.
std::uint32_t max_memory_mb_for(std::uint32_t total_mb) {
  const std::uint32_t g = whole_gib(total_mb);
  const std::uint32_t spare = g < 2 ? 0 : g - 2;
  return std::max<std::uint32_t>(2048, spare * 1024);
}

std::uint32_t default_memory_mb() { return default_memory_mb_for(total_memory_mb()); }
std::uint32_t max_memory_mb() { return max_memory_mb_for(total_memory_mb()); }

Settings default_settings() {
  Settings s;
  s.memory_mb = default_memory_mb();
  return s;
}

Result<Settings> parse_settings(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  return read_settings(doc);
}

Result<Settings> read_settings(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Settings"));
  Settings s;
  LC_TRY_ASSIGN(s.language, r.optional<std::string>("language", json::read_string));
  LC_TRY_ASSIGN(s.welcomed, r.or_default<bool>("welcomed", json::read_bool, false));
  LC_TRY_ASSIGN(auto memory, r.find("memoryMb"));
  if (memory == nullptr) {
    s.memory_mb = default_memory_mb();
  } else {
    LC_TRY_ASSIGN(s.memory_mb, json::read_u32(*memory));
  }
  LC_TRY_ASSIGN(s.creator, r.or_default<bool>("creator", json::read_bool, false));
  LC_TRY_ASSIGN(s.creator_access, r.or_default<bool>("creatorAccess", json::read_bool, false));
  LC_TRY_ASSIGN(s.presence, r.or_default<bool>("presence", json::read_bool, true));
  LC_TRY_ASSIGN(s.motion, r.or_default<bool>("motion", json::read_bool, true));
  return s;
}

Result<Settings> load_settings(const std::filesystem::path& data_dir) {
  const auto path = data_dir / "settings.json";
  struct stat st {};
  // Any stat failure counts as a missing file. Once stat succeeds, a read or parse failure is
  // returned as an error and not replaced by defaults.
  if (::stat(path.c_str(), &st) != 0) return default_settings();
  LC_TRY_ASSIGN(const std::string text, read_file(path));
  return parse_settings(text);
}

nlohmann::ordered_json write_settings_json(const Settings& s) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["language"] = s.language ? nlohmann::ordered_json(*s.language) : nlohmann::ordered_json(nullptr);
  out["welcomed"] = s.welcomed;
  out["memoryMb"] = s.memory_mb;
  out["creator"] = s.creator;
  out["creatorAccess"] = s.creator_access;
  out["presence"] = s.presence;
  out["motion"] = s.motion;
  return out;
}

}  // namespace launcher_core
