/*
 * Decides which listed files need downloading by comparing the disk with each item's size and, on
 * request, its digest. The list is cut into consecutive slices, one thread each, that share a
 * counter for progress but collect their findings separately. The findings are joined in slice
 * order once the threads have ended, so the result follows the list. Positions are gathered first,
 * and items are copied only for callers that want them.
 */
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
  // Counts the processors this thread may run on, which can be fewer than the machine has. If the
  // call fails, the fallback may return 0 for unknown, which check_threads() handles.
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
  // An item without a listed size passes here on existence alone; only verify looks further.
  if (item.size && *item.size != static_cast<std::uint64_t>(info.st_size)) return false;
  return !verify || file_has_hash(item.path, item.hash);
}

namespace {

// Walks the slice in order, handing keep() the position within the slice of
// each item that is not current.
template <class Keep>
void check_slice(std::span<const DownloadItem> items, bool verify, std::atomic<std::uint64_t>& checked,
                 std::uint64_t total, const ProgressFn& progress, std::stop_token stop, Keep keep) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (stop.stop_requested()) break;
    if (!is_file_current(items[i], verify)) keep(i);
    // Each increment yields a distinct count, so every multiple of 50 is reported by exactly one
    // thread, though reports from different threads may arrive out of order.
    const std::uint64_t count = checked.fetch_add(1, std::memory_order_relaxed) + 1;
    if (verify && count % kCheckReportEvery == 0 && progress) progress(JobStage::Checking, count, total);
  }
}

}  // namespace

std::vector<DownloadItem> check_files_chunk(std::span<const DownloadItem> items, bool verify,
                                            std::atomic<std::uint64_t>& checked, std::uint64_t total,
                                            const ProgressFn& progress, std::stop_token stop) {
  std::vector<DownloadItem> missing;
  check_slice(items, verify, checked, total, progress, stop,
              [&](std::size_t i) { missing.push_back(items[i]); });
  return missing;
}

Result<std::vector<std::size_t>> missing_file_positions(std::span<const DownloadItem> items, bool verify,
                                                        const ProgressFn& progress, std::stop_token stop) {
  const std::size_t threads = check_threads();
  // Rounding up can leave fewer slices than threads: 9 items on 8 threads give chunks of 2 and 5
  // slices, the last with one item. The minimum of 1 keeps an empty list from dividing by zero
  // below; it gets no slices.
  const std::size_t chunk = std::max<std::size_t>(1, (items.size() + threads - 1) / threads);
  std::vector<std::vector<std::size_t>> results((items.size() + chunk - 1) / chunk);
  std::atomic<std::uint64_t> checked{0};
  {
    // Leaving this scope joins the threads, so the results and the counter they refer to are
    // complete and still alive. Each thread appends only to its own results entry, so no lock is
    // needed, but progress may be called from several threads at once.
    std::vector<std::jthread> workers;
    workers.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      const std::size_t first = i * chunk;
      const auto slice = items.subspan(first, std::min(chunk, items.size() - first));
      workers.emplace_back([&, slice, first, i] {
        check_slice(slice, verify, checked, items.size(), progress, stop,
                    [&](std::size_t at) { results[i].push_back(first + at); });
      });
    }
  }
  // Stopped slices end early and leave items unchecked, so their partial results must not pass for
  // a full answer.
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  std::vector<std::size_t> missing;
  // Slices are consecutive and each is ascending, so joining them in order needs no sort;
  // download_all relies on that order when it compacts its list in place.
  for (const auto& part : results) missing.insert(missing.end(), part.begin(), part.end());
  return missing;
}

Result<std::vector<DownloadItem>> find_missing_files(const std::vector<DownloadItem>& items, bool verify,
                                                     const ProgressFn& progress, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::vector<std::size_t> positions,
                missing_file_positions(items, verify, progress, stop));
  std::vector<DownloadItem> missing;
  missing.reserve(positions.size());
  for (const std::size_t at : positions) missing.push_back(items[at]);
  return missing;
}

}  // namespace launcher_core
