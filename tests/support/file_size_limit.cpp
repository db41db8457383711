/*
 * Lowers the process's soft file size limit and later restores it together with the signal action.
 */
#include "tests/support/file_size_limit.h"

#include <stdexcept>

namespace vantorel_test {

void FileSizeLimit::impose(rlim_t bytes) {
  // A second call would save the lowered limit as the one to restore.
  if (imposed_) return;
  struct sigaction ignore {};
  // Set before the limit drops, since SIGXFSZ ends the process by default.
  ignore.sa_handler = SIG_IGN;
  if (::sigaction(SIGXFSZ, &ignore, &previous_action_) != 0) throw std::runtime_error("sigaction");
  if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) throw std::runtime_error("getrlimit");
  rlimit limit = previous_;
  // The hard limit stays, so lift() may raise the soft one again.
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
  imposed_ = true;
}

void FileSizeLimit::lift() {
  if (!imposed_) return;
  ::setrlimit(RLIMIT_FSIZE, &previous_);
  ::sigaction(SIGXFSZ, &previous_action_, nullptr);
  imposed_ = false;
}

}  // namespace vantorel_test
