#pragma once
// The one way to the cloud service's endpoints that act for someone: the
// bearer chosen (the creator's token for the creator's endpoints when one is
// stored, else the player's cloud session), one attempt, and every failure
// turned into a LauncherError. A refused bearer is forgotten, never retried.

#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/json/json_value.h"
#include "core/launcher.h"
#include "core/net/http_client.h"

namespace launcher_core {

struct CloudRequest {
  std::string method = "GET";
  // Beginning with "/api/"; values inside it already encoded by cloud_path.
  std::string path;
  std::optional<std::string> body;
  // The body is JSON and says so in its Content-Type.
  bool json_body = false;
  // Sent form-encoded in "X-File-Name" (file uploads).
  std::optional<std::string> file_name;
  // A body streamed from an open file; takes the place of `body`.
  std::optional<FileBody> file_body;
};

// A request whose body is the value's compact text (keys sorted), or no body.
CloudRequest cloud_json_request(std::string method, std::string path,
                                const std::optional<nlohmann::json>& value = std::nullopt);

// The 2xx reply parsed as JSON.
Result<json::Value> cloud_request(const Launcher& launcher, const AccountServices& services,
                                  const CloudRequest& request, std::stop_token stop = {});

// The 2xx reply read as one record.
template <class T, class Reader>
Result<T> cloud_request_as(const Launcher& launcher, const AccountServices& services,
                           const CloudRequest& request, Reader&& reader, std::stop_token stop = {}) {
  auto value = cloud_request(launcher, services, request, stop);
  if (!value) return std::unexpected(std::move(value).error());
  return reader(*value);
}

// For callers that hand the reply on or drop it.
Result<nlohmann::json> cloud_request_value(const Launcher& launcher, const AccountServices& services,
                                           std::string method, std::string path,
                                           const std::optional<nlohmann::json>& value = std::nullopt,
                                           std::stop_token stop = {});

// The stored creator token; none when missing or when the entry is not one
// JSON string. A keyring failure is passed on.
Result<std::optional<std::string>> load_creator_token(Vault& vault);

}  // namespace launcher_core
