/*
 * Plays the creator routes from memory: the constructor registers one handler for the create, file
 * and per-instance paths, which records the requests it recognises and answers them. Tests set the
 * answers beforehand and read the records afterwards, while requests arrive on the server's
 * threads, so one mutex guards the changing state. Uploads shape the missing list of later
 * publishes; creates, codes and allowed players feed the dashboard.
 */
#include "tests/support/creator_studio_service.h"

#include "core/net/digest.h"
#include "tests/support/cloud_service.h"

namespace vantorel_test {

namespace {

constexpr std::string_view kInstances = "/api/creator/instances";
constexpr std::string_view kFiles = "/api/creator/files/";

std::string sha256_of(const std::string& bytes) {
  // 64 hex digits are 32 bytes, the length of a SHA-256 digest, which is how the hasher is chosen.
  auto hasher = launcher_core::hasher_for_hex(64);
  hasher->update(bytes);
  return hasher->finish_hex();
}

}  // namespace

CreatorStudioService::CreatorStudioService(FixtureServer& cloud, std::string created_id)
    : created_id_(std::move(created_id)) {
  // The create path needs a route of its own, because the prefix below ends in a slash and does
  // not match it. The handlers capture this object, so it must outlive any request to them.
  cloud.handle(std::string(kInstances), [this](const LoggedRequest& r) { return on_request(r); });
  cloud.handle_below(std::string(kInstances) + "/", [this](const LoggedRequest& r) { return on_request(r); });
  cloud.handle_below(std::string(kFiles), [this](const LoggedRequest& r) { return on_request(r); });
}

void CreatorStudioService::verdict(std::string status, std::vector<std::string> files) {
  std::lock_guard lock(mutex_);
  status_ = std::move(status);
  files_ = std::move(files);
}

void CreatorStudioService::script_missing(std::vector<std::vector<std::string>> lists) {
  std::lock_guard lock(mutex_);
  scripted_ = std::move(lists);
}

void CreatorStudioService::holds(const std::string& sha256) {
  std::lock_guard lock(mutex_);
  held_.insert(sha256);
}

void CreatorStudioService::refuse_upload(const std::string& sha256, int status, std::string error) {
  std::lock_guard lock(mutex_);
  refused_[sha256] = {status, std::move(error)};
}

Answer CreatorStudioService::on_request(const LoggedRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string& path = request.path;
  if (request.method == "POST" && path == kInstances) {
    creates_.push_back(nlohmann::json::parse(request.body));
    return Answer::json(nlohmann::json{{"id", created_id_}}.dump());
  }
  if (request.method == "PUT" && path.starts_with(kFiles)) {
    const std::string sha256 = path.substr(kFiles.size());
    // Recorded before the checks, so refused and mismatched uploads show up in uploads() too,
    // while only those that pass both reach stored_.
    uploads_.push_back(sha256);
    if (const auto refusal = refused_.find(sha256); refusal != refused_.end()) {
      return with_status(refusal->second.first, nlohmann::json{{"error", refusal->second.second}}.dump());
    }
    if (sha256_of(request.body) != sha256) return with_status(400, R"({"error":"hashMismatch"})");
    stored_[sha256] = request.body;
    return Answer::json("{}");
  }
  // Built from the one id given out, so requests for another instance fall through to the 404 at
  // the end.
  const std::string own = std::string(kInstances) + "/" + created_id_;
  if (request.method == "POST" && path == own + "/publish") {
    const auto body = nlohmann::json::parse(request.body);
    publishes_.push_back(body);
    // Once true it stays true: a publish under a later, different verdict does not take the
    // instance back.
    published_ = published_ || status_ == "published";
    nlohmann::json missing = nlohmann::json::array();
    // A scripted list serves one publish and overrides what was really uploaded; an empty one
    // still takes its turn and reports nothing missing.
    if (!scripted_.empty()) {
      missing = scripted_.front();
      scripted_.erase(scripted_.begin());
    } else {
      for (const auto& entry : body.at("files")) {
        // Entries without a hash are not reported. With hash a uploaded, b held and c neither, the
        // missing list is just c.
        if (!entry.contains("sha256")) continue;
        const std::string sha256 = entry.at("sha256");
        if (!stored_.contains(sha256) && !held_.contains(sha256)) missing.push_back(sha256);
      }
    }
    return Answer::json(nlohmann::json{{"status", status_}, {"files", files_}, {"missing", missing}}.dump());
  }
  if (request.method == "PATCH" && path == own) {
    looks_.push_back(request.body);
    return Answer::json("{}");
  }
  if (request.method == "POST" && path == own + "/codes") {
    codes_.push_back(nlohmann::json::parse(request.body));
    return Answer::json("{}");
  }
  if (request.method == "POST" && path == own + "/allowed") {
    allowed_.push_back(nlohmann::json::parse(request.body));
    return Answer::json("{}");
  }
  return with_status(404, R"({"error":"notFound"})");
}

void CreatorStudioService::serve_dashboard(FixtureServer& cloud, std::string team) {
  {
    // Released before the route is registered, so this mutex is not held while the server takes
    // its own.
    std::lock_guard lock(mutex_);
    team_ = std::move(team);
  }
  cloud.handle("/api/creator", [this](const LoggedRequest& request) {
    if (request.method != "GET") return with_status(404, R"({"error":"notFound"})");
    std::lock_guard lock(mutex_);
    return Answer::json(dashboard().dump());
  });
}

// Expects the caller to hold mutex_, as the route handler does; locking it again here would
// deadlock, since std::mutex is not recursive.
nlohmann::json CreatorStudioService::dashboard() const {
  nlohmann::json instances = nlohmann::json::array();
  if (!creates_.empty()) {
    // Each create is answered with the same id, so the latest body stands for the one instance
    // listed.
    const auto& created = creates_.back();
    nlohmann::json codes = nlohmann::json::array();
    for (std::size_t i = 0; i < codes_.size(); ++i) {
      // Numbered by position, so index 0 becomes CODE-1; a request without maxUses shows null.
      codes.push_back({{"code", "CODE-" + std::to_string(i + 1)},
                       {"uses", 0},
                       {"maxUses", codes_[i].value("maxUses", nlohmann::json())}});
    }
    instances.push_back({{"id", created_id_},
                         {"title", created.at("title")},
                         {"loader", created.at("loader")},
                         {"minecraft", created.at("minecraft")},
                         {"members", 0},
                         {"state", "draft"},
                         {"inReview", false},
                         {"published", published_},
                         {"visibility", created.at("visibility")},
                         {"codes", codes},
                         {"allowed", allowed_},
                         {"starts", nullptr},
                         {"ends", nullptr}});
  }
  return {{"team", team_}, {"instances", instances}};
}

int CreatorStudioService::creates() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(creates_.size());
}
std::vector<nlohmann::json> CreatorStudioService::create_bodies() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so the caller can read it while requests still append.
  return creates_;
}
std::vector<nlohmann::json> CreatorStudioService::publish_bodies() const {
  std::lock_guard lock(mutex_);
  return publishes_;
}
std::vector<std::string> CreatorStudioService::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}
std::optional<std::string> CreatorStudioService::stored(const std::string& sha256) const {
  std::lock_guard lock(mutex_);
  const auto found = stored_.find(sha256);
  if (found == stored_.end()) return std::nullopt;
  return found->second;
}
std::vector<std::string> CreatorStudioService::look_bodies() const {
  std::lock_guard lock(mutex_);
  return looks_;
}
std::vector<nlohmann::json> CreatorStudioService::code_bodies() const {
  std::lock_guard lock(mutex_);
  return codes_;
}
std::vector<nlohmann::json> CreatorStudioService::allow_bodies() const {
  std::lock_guard lock(mutex_);
  return allowed_;
}

}  // namespace vantorel_test
