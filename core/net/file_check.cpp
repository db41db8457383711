#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "core/net/download.h"

namespace launcher_core {

namespace {

constexpr unsigned kMaxCheckThreads = 8;
constexpr unsigned kCheckThreadsWhenUnknown = 4;
constexpr std::uint64_t kCheckReportEvery = 50;

unsigned available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

unsigned check_threads() {
  const unsigned processors = available_processors();
  if (processors == 0) return kCheckThreadsWhenUnknown;
  return std::min(processors, kMaxCheckThreads);
}

}  // namespace

bool is_file_current(const DownloadItem& item, bool verify) {
  struct stat info {};
  if (::stat(item.path.c_str(), &info) != 0) return false;
  if (item.size && *item.size != static_cast<std::uint64_t>(info.st_size)) return false;
  return !verify || file_has_hash(item.path, item.hash);
}

std::vector<DownloadItem> check_files_chunk(std::span<const DownloadItem> items, bool verify,
                                            std::atomic<std::uint64_t>& checked, std::uint64_t total,
                                            const ProgressFn& progress, std::stop_token stop) {
  std::vector<DownloadItem> missing;
  for (const DownloadItem& item : items) {
    if (stop.stop_requested()) break;
    if (!is_file_current(item, verify)) missing.push_back(item);
    const std::uint64_t count = checked.fetch_add(1, std::memory_order_relaxed) + 1;
    if (verify && count % kCheckReportEvery == 0 && progress) progress(JobStage::Checking, count, total);
  }
  return missing;
}

Result<std::vector<DownloadItem>> find_missing_files(const std::vector<DownloadItem>& items, bool verify,
                                                     const ProgressFn& progress, std::stop_token stop) {
  const std::size_t threads = check_threads();
  const std::size_t chunk = std::max<std::size_t>(1, (items.size() + threads - 1) / threads);
  const std::span<const DownloadItem> all(items);
  std::vector<std::vector<DownloadItem>> results((items.size() + chunk - 1) / chunk);
  std::atomic<std::uint64_t> checked{0};
  {
    std::vector<std::jthread> workers;
    workers.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      const auto slice = all.subspan(i * chunk, std::min(chunk, items.size() - i * chunk));
      workers.emplace_back([&, slice, i] {
        results[i] = check_files_chunk(slice, verify, checked, items.size(), progress, stop);
      });
    }
  }
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  std::vector<DownloadItem> missing;
  for (auto& part : results) std::move(part.begin(), part.end(), std::back_inserter(missing));
  return missing;
}

}  // namespace launcher_core
