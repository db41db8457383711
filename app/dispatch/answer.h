#pragma once
// The one answer of a call and how it is written for the page: a value as
// compact JSON, a failure as the error object {"code", "detail"}, and the
// framework's own refusals as plain texts.

#include <nlohmann/json.hpp>
#include <string>

#include "app/command_bridge.h"
#include "core/error.h"

namespace vantorel {

struct Answer {
  enum class Kind { Value, Error, Refused };
  Kind kind = Kind::Value;
  std::string text;
};

Answer value_answer(const nlohmann::ordered_json& value);
Answer error_answer(const launcher_core::LauncherError& error);
Answer refused_answer(std::string text);
Answer result_answer(const launcher_core::Result<nlohmann::ordered_json>& result);

// Hands the answer to the call's one-shot answerer.
void deliver(const Answer& answer, Reply& reply);

}  // namespace vantorel
