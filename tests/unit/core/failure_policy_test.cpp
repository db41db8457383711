/*
 * Runs work through a wrapper that turns a thrown exception into an Io error with the exception's
 * text, and passes returned values and errors through unchanged.
 */
#include "core/sync/failure_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace launcher_core;

TEST(FailurePolicy, WorkThatThrowsAnswersIoWithTheText) {
  // The return type is spelled out because a lambda that only throws would otherwise be deduced to
  // return void.
  const auto thrown =
      answer_exceptions_as_io([]() -> Result<int> { throw std::runtime_error("disk on fire"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().kind(), ErrorKind::Io);
  EXPECT_EQ(thrown.error().message(), "disk on fire");
  // A library's own exception keeps its text too.
  const auto library = answer_exceptions_as_io([]() -> Status {
    (void)std::filesystem::file_size("/nonexistent/vantorel-test");
    return {};
  });
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error().kind(), ErrorKind::Io);
  // Only the path is looked for, since the library chooses the wording around it.
  EXPECT_NE(library.error().message().find("/nonexistent/vantorel-test"), std::string::npos);
  // What does not throw is answered as it is.
  EXPECT_EQ(answer_exceptions_as_io([]() -> Result<int> { return 7; }), 7);
  // A returned error must keep its own kind and not become Io.
  const auto failed = answer_exceptions_as_io([]() -> Result<int> { return fail(ErrorKind::NotFound, "x"); });
  EXPECT_EQ(failed.error().kind(), ErrorKind::NotFound);
}
