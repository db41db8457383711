/*
 * Packs the outcome of a call into a kind and a finished text, then routes it to the matching
 * method of the Reply. Values and errors become compact JSON here, while refusals stay plain text,
 * so deliver only passes strings on.
 */
#include "app/dispatch/answer.h"

#include "core/fs/files.h"

namespace vantorel {

Answer value_answer(const nlohmann::ordered_json& value) {
  return {Answer::Kind::Value, launcher_core::compact_json(value)};
}

Answer error_answer(const launcher_core::LauncherError& error) {
  return {Answer::Kind::Error, launcher_core::compact_json(launcher_core::error_to_json(error))};
}

Answer refused_answer(std::string text) {
  return {Answer::Kind::Refused, std::move(text)};
}

Answer result_answer(const launcher_core::Result<nlohmann::ordered_json>& result) {
  return result ? value_answer(*result) : error_answer(result.error());
}

// One answer leads to one Reply call, as the answerer can be used once.
void deliver(const Answer& answer, Reply& reply) {
  switch (answer.kind) {
    case Answer::Kind::Value:
      reply.ok(answer.text);
      break;
    case Answer::Kind::Error:
      reply.error(answer.text);
      break;
    case Answer::Kind::Refused:
      reply.refused(answer.text);
      break;
  }
}

}  // namespace vantorel
