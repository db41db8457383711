#pragma once
// One rule for work that ends by an exception (library code that throws, a
// failed allocation): the exception becomes an Io error with its text, so a
// real failure is answered and never passes as a cancel or a success.

#include <exception>
#include <type_traits>
#include <utility>

#include "core/error.h"

namespace launcher_core {

// Runs `work` (returning a Result or Status) and answers what it answers, or
// Io with the exception's text when it throws.
template <class Work>
auto answer_exceptions_as_io(Work&& work) -> std::invoke_result_t<Work> {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& e) {
    return std::unexpected(LauncherError::io_message(e.what()));
  } catch (...) {
    return std::unexpected(LauncherError::io_message("the work failed"));
  }
}

}  // namespace launcher_core
