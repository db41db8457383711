/*
 * Reports the failure to GoogleTest first and then leaves by exception.
 */
#include "tests/support/stop_test.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantorel_test {

void stop_test(const std::string& message) {
  // FAIL returns from the function it stands in, so the lambda takes that return and the throw
  // below is still reached.
  [&] { FAIL() << message; }();
  throw std::runtime_error(message);
}

}  // namespace vantorel_test
