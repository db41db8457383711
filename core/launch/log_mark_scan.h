#pragma once
// Finding a mark in a log that another process keeps writing. Each look reads
// only what was added since the last one, through a fixed buffer, so a long
// log is never read twice nor held in memory. A file that was replaced, or cut
// shorter than what was already read, is read again from its start.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher_core::launch {

class LogMarkScan {
 public:
  LogMarkScan(std::filesystem::path path, std::string mark);

  // Reads what is new; true once the mark has been seen. A file that cannot be
  // read is "not yet", for the next look to try again.
  bool look();

 private:
  void start_over(dev_t device, ino_t inode);
  bool scan(std::string_view piece);

  std::filesystem::path path_;
  std::string mark_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::uint64_t offset_ = 0;
  // The end of what was read, for a mark that one write split between two looks.
  std::string carry_;
  std::vector<char> buffer_;
  bool found_ = false;
};

}  // namespace launcher_core::launch
