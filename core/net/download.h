#pragma once
// The download engine: checks which files of a list are missing or damaged
// (on up to 8 threads), fetches the rest with at most 16 transfers in flight,
// streams each body through its digest into a staged file, and gives a file
// its final name only after the digest matched.

#include <atomic>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "core/error.h"
#include "core/fs/staged_file.h"
#include "core/net/digest.h"
#include "core/net/download_item.h"
#include "core/net/http_client.h"
#include "core/progress.h"

namespace launcher_core {

// Exists with the expected size (links followed), and with verify also with
// the expected digest. Without verify no file is read.
bool is_file_current(const DownloadItem& item, bool verify);

// The items of the slice that are not current, in order. `checked` counts the
// files checked by all slices together; with verify every 50th count is
// reported as (checking, count, total). A stopped token ends the slice early.
std::vector<DownloadItem> check_files_chunk(std::span<const DownloadItem> items, bool verify,
                                            std::atomic<std::uint64_t>& checked, std::uint64_t total,
                                            const ProgressFn& progress, std::stop_token stop = {});
// The positions in the list of the items that must be downloaded, ascending,
// checked in consecutive chunks on up to 8 threads. A stopped token gives
// Cancelled. The whole list's download keeps only these items in place, so
// no second copy of the missing ones is made.
Result<std::vector<std::size_t>> missing_file_positions(std::span<const DownloadItem> items, bool verify,
                                                        const ProgressFn& progress,
                                                        std::stop_token stop = {});
// The items that must be downloaded, in list order: copies of the items at
// missing_file_positions.
Result<std::vector<DownloadItem>> find_missing_files(const std::vector<DownloadItem>& items, bool verify,
                                                     const ProgressFn& progress, std::stop_token stop = {});

// Fetches one item unconditionally, with up to four attempts, adding body
// bytes to the counter as they arrive; a failed attempt takes its bytes back
// before the next one starts. A body longer than a known size fails the
// attempt with Integrity as soon as it passes that size; a body of an item
// without a size that passes its limit fails the whole download at once with
// the error of a document past its limit.
Status download_file(HttpClient& client, const DownloadItem& item, std::atomic<std::uint64_t>& counter,
                     std::stop_token stop = {});
// Brings every item onto disk: duplicate targets keep their first listing,
// files already current are kept, and the first file that fails for good ends
// the whole list with its error. Reports (checking, 0, 0), the checks, then
// (downloading, bytes, total) every 120 ms while transfers run.
Status download_all(HttpClient& client, std::vector<DownloadItem> items, bool verify,
                    const ProgressFn& progress, std::stop_token stop = {});

}  // namespace launcher_core
