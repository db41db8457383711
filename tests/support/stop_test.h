#pragma once
// Ends the running test from a helper that gives a value, where an ASSERT
// could only leave the helper and let the test go on with an empty value.

#include <string>

namespace vantorel_test {

// Records a fatal failure with the message, then throws so the test stops at
// once; GoogleTest reports the exception as part of the same failed test.
[[noreturn]] void stop_test(const std::string& message);

}  // namespace vantorel_test
