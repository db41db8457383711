#pragma once
// How every answer of the cloud service is judged: a 2xx answer carries a
// JSON document; any other answer is the service's error reply (a Problem),
// except that a server failure or an unreadable reply counts as the network.

#include <functional>
#include <string>
#include <string_view>

#include "core/accounts/service_reply.h"
#include "core/error.h"
#include "core/json/json_value.h"
#include "core/net/http_client.h"

namespace launcher_core {

// The service's error reply: {"error": code}, other keys ignored.
struct Problem {
  std::string error;
};

Result<Problem> read_problem(std::string_view body);

// 2xx: the parsed body (an empty or malformed one is Data). 5xx, or any other
// status without a readable Problem: Network with the status text. Otherwise
// Cloud with the problem's code as it stands.
Result<json::Value> judge_cloud_reply(const HttpResponse& response);

// The judged reply read as one record.
template <class T>
Result<T> read_cloud_reply(const HttpResponse& response,
                           const std::function<Result<T>(const json::Value&)>& reader) {
  auto value = judge_cloud_reply(response);
  if (!value) return std::unexpected(std::move(value).error());
  return reader(*value);
}

// The same for a reply that carries a token: a 2xx body that does not read
// fails without any of its text in the error.
template <class T, class Reader>
Result<T> read_cloud_token_reply(const HttpResponse& response, Reader&& reader) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(judge_cloud_reply(response).error());
  }
  return read_token_reply<T>(response.body, std::forward<Reader>(reader));
}

}  // namespace launcher_core
