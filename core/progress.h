#pragma once
// Stages of long work and the callback through which it reports progress.

#include <cstdint>
#include <functional>
#include <string_view>

namespace launcher_core {

// Fixed order.
enum class JobStage : std::uint8_t { Queued, Preparing, Checking, Downloading, Uploading, Finishing, SigningIn, Starting };

// "queued", "preparing", "checking", "downloading", "uploading", "finishing", "signingIn", "starting".
std::string_view job_stage_word(JobStage stage);

// Called as (stage, done, total): files while checking, bytes while
// downloading. May be called from several threads at once.
using ProgressFn = std::function<void(JobStage stage, std::uint64_t done, std::uint64_t total)>;

}  // namespace launcher_core
