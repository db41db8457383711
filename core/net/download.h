#pragma once
// The download engine: checks which files of a list are missing or damaged
// (on up to 8 threads), fetches the rest with at most 16 transfers in flight,
// streams each body through its digest into "<target>.part", and gives a file
// its final name only after the digest matched.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/net/download_item.h"
#include "core/net/http_client.h"
#include "core/progress.h"

namespace launcher_core {

// A running digest (SHA-1, SHA-256 or SHA-512).
class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void update(std::string_view bytes) = 0;
  // Lower-case hexadecimal of the digest; the state is finished afterwards.
  virtual std::string finish_hex() = 0;
};

// 64 → SHA-256, 128 → SHA-512, any other length → SHA-1.
std::unique_ptr<Hasher> hasher_for_hex(std::size_t hex_length);
std::string to_hex(std::span<const std::uint8_t> bytes);
Result<std::string> hash_file(const std::filesystem::path& path, Hasher& hasher);
Result<std::string> sha256_file(const std::filesystem::path& path);
// A read failure counts as a mismatch.
bool file_has_hash(const std::filesystem::path& path, std::string_view expected_hex);
// Exists with the expected size, and with verify also the expected digest.
bool is_file_current(const DownloadItem& item, bool verify);

// The items of the slice that are not current, in order; `checked` counts
// files checked by all slices together.
std::vector<DownloadItem> check_files_chunk(std::span<const DownloadItem> items, bool verify,
                                            std::atomic<std::uint64_t>& checked, std::uint64_t total,
                                            const ProgressFn& progress, std::stop_token stop = {});
// The items that must be downloaded, in list order (checked on up to 8 threads).
// A stopped token gives Cancelled.
Result<std::vector<DownloadItem>> find_missing_files(const std::vector<DownloadItem>& items, bool verify,
                                                     const ProgressFn& progress, std::stop_token stop = {});

// Fetches one item unconditionally (four attempts), adding body bytes to the counter.
Status download_file(HttpClient& client, const DownloadItem& item, std::atomic<std::uint64_t>& counter,
                     std::stop_token stop = {});
// Brings every item onto disk; duplicate targets keep their first listing.
Status download_all(HttpClient& client, std::vector<DownloadItem> items, bool verify, const ProgressFn& progress,
                    std::stop_token stop = {});

}  // namespace launcher_core
