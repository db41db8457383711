#pragma once
// Waits that end early when their job is cancelled.

#include <chrono>
#include <stop_token>

namespace launcher_core {

// Sleeps for the duration; false when the token was stopped first.
bool sleep_for(std::chrono::milliseconds duration, std::stop_token stop);

}  // namespace launcher_core
