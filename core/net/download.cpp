#include "core/net/download.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

#include "core/fs/staged_file.h"
#include "core/net/requests.h"
#include "core/sync/stop_wait.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxTransfers = 16;
constexpr std::chrono::milliseconds kTickInterval{120};

// Streams one successful answer through the digest into the staged file,
// counting its bytes both for this attempt and for the whole list. A body
// that grows past its bound is refused at the piece that passes it: past the
// listed size it is the wrong file, past the limit of an item without a size
// it is an answer without end.
class StagingReceiver final : public BodyReceiver {
 public:
  StagingReceiver(const DownloadItem& item, std::uint64_t document_limit, Hasher& hasher,
                  std::atomic<std::uint64_t>& counter, std::uint64_t& attempt_bytes, std::stop_token stop)
      : item_(item),
        bound_(item.size.value_or(item.limit.value_or(document_limit))),
        hasher_(hasher),
        counter_(counter),
        attempt_bytes_(attempt_bytes),
        stop_(std::move(stop)) {}

  Status begin(long, const std::vector<HttpHeader>&) override { return open(); }

  Status take(std::string_view chunk) override {
    if (stop_.stop_requested()) return fail(ErrorKind::Cancelled);
    if (chunk.size() > bound_ - attempt_bytes_) {
      if (file_) LC_TRY(file_->discard());
      file_.reset();
      if (!item_.size) return fail(body_past_limit_error());
      return fail(ErrorKind::Integrity, item_.url);
    }
    if (!file_) LC_TRY(open());
    hasher_.update(chunk);
    LC_TRY(file_->write(chunk));
    attempt_bytes_ += chunk.size();
    counter_.fetch_add(chunk.size(), std::memory_order_relaxed);
    return {};
  }

  // The written file, after the whole body arrived.
  Result<StagedFile*> file() {
    if (!file_) LC_TRY(open());
    return &*file_;
  }

 private:
  Status open() {
    file_.reset();
    LC_TRY_ASSIGN(StagedFile file, StagedFile::create(item_.path));
    file_.emplace(std::move(file));
    return {};
  }

  const DownloadItem& item_;
  std::uint64_t bound_;
  Hasher& hasher_;
  std::atomic<std::uint64_t>& counter_;
  std::uint64_t& attempt_bytes_;
  std::stop_token stop_;
  std::optional<StagedFile> file_;
};

Status download_attempt(HttpClient& client, const DownloadItem& item, std::atomic<std::uint64_t>& counter,
                        std::uint64_t& attempt_bytes, std::stop_token stop) {
  std::error_code ec;
  fs::create_directories(fs::path(item.path).parent_path(), ec);
  if (ec) return fail_io(ec);
  auto hasher = hasher_for_hex(item.hash.size());
  StagingReceiver receiver(item, client.policy().document_limit, *hasher, counter, attempt_bytes, stop);
  LC_TRY(stream_get(client, item.url, receiver, stop));
  LC_TRY_ASSIGN(StagedFile* const file, receiver.file());
  if (hasher->finish_hex() != item.hash) {
    LC_TRY(file->discard());
    return fail(ErrorKind::Integrity, item.url);
  }
  return file->commit();
}

bool worth_another_attempt(const LauncherError& error) {
  if (is_redirect_loop(error) || is_body_past_limit(error)) return false;
  return error.kind() == ErrorKind::Network || error.kind() == ErrorKind::Integrity;
}

// Moves the items at the given ascending positions to the front, in order,
// and drops the rest.
void keep_only(std::vector<DownloadItem>& items, std::span<const std::size_t> kept) {
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (kept[k] != k) items[k] = std::move(items[kept[k]]);
  }
  items.resize(kept.size());
}

// Keeps the first listing of every target. The positions are sorted by
// target (a stable sort keeps the earliest of equal targets first) rather
// than the targets copied into a set: a long list then costs a few bytes an
// item more, not another copy of every path.
void drop_duplicate_targets(std::vector<DownloadItem>& items) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&items](std::size_t a, std::size_t b) { return items[a].path < items[b].path; });
  std::vector<bool> repeated(items.size());
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (items[order[k]].path == items[order[k - 1]].path) repeated[order[k]] = true;
  }
  if (std::find(repeated.begin(), repeated.end(), true) == repeated.end()) return;
  std::vector<std::size_t> kept;
  kept.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!repeated[i]) kept.push_back(i);
  }
  keep_only(items, kept);
}

std::uint64_t known_total(const std::vector<DownloadItem>& items) {
  std::uint64_t total = 0;
  for (const auto& item : items) total += item.size.value_or(0);
  return total;
}

// The transfers of one list: workers take the next item in list order until
// the list is done, one of them fails for good, or the job is stopped.
class TransferRun {
 public:
  TransferRun(HttpClient& client, const std::vector<DownloadItem>& items, std::stop_token job)
      : client_(client), items_(items), forward_stop_(job, [this] { transfers_stop_.request_stop(); }) {}

  void start() {
    const std::size_t count = std::min(kMaxTransfers, items_.size());
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
  }

  // Waits until everything is done or something failed, calling tick at once
  // and then every interval meanwhile.
  template <class Tick>
  std::optional<LauncherError> wait(std::stop_token job, Tick tick) {
    auto next_tick = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
      lock.unlock();
      tick();
      lock.lock();
      next_tick += kTickInterval;
      if (changed_.wait_until(lock, job, next_tick, [this] { return over(); })) break;
      if (job.stop_requested()) break;
    }
    if (job.stop_requested() && !failure_) return LauncherError(ErrorKind::Cancelled);
    return failure_;
  }

  // Body bytes received by all transfers together.
  std::uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

  // Stops what still runs and waits for the workers; what they had written goes.
  ~TransferRun() {
    transfers_stop_.request_stop();
    workers_.clear();
  }

 private:
  bool over() const { return finished_.load() == items_.size() || failure_.has_value(); }

  void work() {
    const std::stop_token stop = transfers_stop_.get_token();
    for (;;) {
      const std::size_t index = next_.fetch_add(1);
      if (index >= items_.size() || stop.stop_requested()) return;
      Status result = download_file(client_, items_[index], bytes_, stop);
      if (result) {
        // Only the last file wakes the waiting caller; the ticks need no wake-up.
        if (finished_.fetch_add(1) + 1 < items_.size()) continue;
        std::lock_guard lock(mutex_);
        changed_.notify_all();
        return;
      }
      std::lock_guard lock(mutex_);
      // A transfer cut short by another's failure or by the job reports nothing.
      if (!failure_ && !stop.stop_requested()) failure_ = std::move(result).error();
      transfers_stop_.request_stop();
      changed_.notify_all();
      return;
    }
  }

  HttpClient& client_;
  const std::vector<DownloadItem>& items_;
  std::stop_source transfers_stop_;
  std::stop_callback<std::function<void()>> forward_stop_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::atomic<std::size_t> finished_{0};
  std::optional<LauncherError> failure_;
  std::atomic<std::uint64_t> bytes_{0};
  std::vector<std::jthread> workers_;
};

}  // namespace

Status download_file(HttpClient& client, const DownloadItem& item, std::atomic<std::uint64_t>& counter,
                     std::stop_token stop) {
  const NetPolicy& policy = client.policy();
  for (int attempt = 1;; ++attempt) {
    std::uint64_t attempt_bytes = 0;
    Status result = download_attempt(client, item, counter, attempt_bytes, stop);
    if (result || attempt >= policy.attempts || !worth_another_attempt(result.error())) return result;
    counter.fetch_sub(attempt_bytes, std::memory_order_relaxed);
    if (!sleep_for(policy.first_retry_wait * (1 << (attempt - 1)), stop)) return fail(ErrorKind::Cancelled);
  }
}

Status download_all(HttpClient& client, std::vector<DownloadItem> items, bool verify,
                    const ProgressFn& progress, std::stop_token stop) {
  auto report = [&progress](JobStage stage, std::uint64_t done, std::uint64_t total) {
    if (progress) progress(stage, done, total);
  };
  drop_duplicate_targets(items);
  report(JobStage::Checking, 0, 0);
  LC_TRY_ASSIGN(const std::vector<std::size_t> missing,
                missing_file_positions(items, verify, progress, stop));
  // The current items are dropped from the list itself: what is left is what to fetch.
  keep_only(items, missing);
  const std::uint64_t total = known_total(items);

  TransferRun run(client, items, stop);
  run.start();
  auto failure = run.wait(stop, [&] { report(JobStage::Downloading, std::min(run.bytes(), total), total); });
  if (failure) return fail(std::move(*failure));
  return {};
}

}  // namespace launcher_core
