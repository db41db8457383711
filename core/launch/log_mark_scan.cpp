#include "core/launch/log_mark_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/platform/unique_fd.h"

namespace launcher_core::launch {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;

}  // namespace

LogMarkScan::LogMarkScan(std::filesystem::path path, std::string mark)
    : path_(std::move(path)), mark_(std::move(mark)) {}

void LogMarkScan::start_over(dev_t device, ino_t inode) {
  device_ = device;
  inode_ = inode;
  offset_ = 0;
  carry_.clear();
}

bool LogMarkScan::scan(std::string_view piece) {
  const std::size_t keep = mark_.empty() ? 0 : mark_.size() - 1;
  // Only the seam needs the carried bytes; the piece itself is searched in place.
  std::string seam = carry_;
  seam.append(piece.substr(0, keep));
  const bool found = seam.find(mark_) != std::string::npos || piece.find(mark_) != std::string_view::npos;
  if (piece.size() >= keep) {
    carry_.assign(piece.substr(piece.size() - keep));
  } else {
    carry_.append(piece);
    carry_.erase(0, carry_.size() - std::min(carry_.size(), keep));
  }
  return found;
}

bool LogMarkScan::look() {
  if (found_) return true;
  UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (info.st_dev != device_ || info.st_ino != inode_ || size < offset_) start_over(info.st_dev, info.st_ino);

  // Up to the size seen now: a game that writes faster than this reads is
  // taken up again at the next look instead of holding this one.
  if (buffer_.empty()) buffer_.resize(kPieceBytes);
  while (offset_ < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - offset_, buffer_.size()));
    const ssize_t n = ::pread(file.get(), buffer_.data(), want, static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    offset_ += static_cast<std::uint64_t>(n);
    if (scan(std::string_view(buffer_.data(), static_cast<std::size_t>(n)))) {
      found_ = true;
      break;
    }
  }
  return found_;
}

}  // namespace launcher_core::launch
