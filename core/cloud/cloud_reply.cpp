/*
 * Sorts an HTTP answer of the cloud into parsed JSON, a refusal with the service's own code, or a
 * network failure.
 */
#include "core/cloud/cloud_reply.h"

#include "core/json/read.h"
#include "core/net/status_text.h"

namespace launcher_core {

Result<Problem> read_problem(std::string_view body) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(body));
  LC_TRY_ASSIGN(const json::ObjectReader reader, json::ObjectReader::open(doc, "struct Problem"));
  Problem problem;
  LC_TRY_ASSIGN(problem.error, reader.required<std::string>("error", json::read_string));
  return problem;
}

Result<json::Value> judge_cloud_reply(const HttpResponse& response) {
  const long status = response.status;
  if (status >= 200 && status <= 299) return json::parse(response.body);
  auto problem = read_problem(response.body);
  // A 503 is Network even when its body has a readable code, while a 404 with the error "gone"
  // becomes Cloud with the text "gone".
  if (!problem || (status >= 500 && status <= 599)) return fail(ErrorKind::Network, status_text(status));
  return fail(ErrorKind::Cloud, std::move(problem->error));
}

}  // namespace launcher_core
