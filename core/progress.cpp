/*
 * Looks the word up by the stage's numeric value, so the table must follow the order of JobStage.
 */
#include "core/progress.h"

#include <array>

namespace launcher_core {

std::string_view job_stage_word(JobStage stage) {
  static constexpr std::array<std::string_view, 8> kWords = {
      "queued", "preparing", "checking", "downloading", "uploading", "finishing", "signingIn", "starting"};
  return kWords[static_cast<std::size_t>(stage)];
}

}  // namespace launcher_core
