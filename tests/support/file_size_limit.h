#pragma once
// Makes every write of this process past a few bytes into any file fail, as a
// full disk would, and lifts that again. Root is bound by it too, unlike a
// read-only folder.

#include <sys/resource.h>

#include <csignal>

namespace vantorel_test {

class FileSizeLimit {
 public:
  FileSizeLimit() = default;
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() { lift(); }

  // Writes past `bytes` fail with EFBIG instead of raising SIGXFSZ.
  void impose(rlim_t bytes);
  void lift();

 private:
  bool imposed_ = false;
  rlimit previous_{};
  struct sigaction previous_action_ {};
};

}  // namespace vantorel_test
