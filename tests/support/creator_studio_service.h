#pragma once
// The creator routes of the cloud service, kept in memory on a fixture
// server: the cloud instance made by the first publish, the publish requests
// with the service's verdict and its list of missing files, the files
// uploaded (each checked against the SHA-256 it is sent under), the look, the
// instance's access codes and allowed players, and on request the creator's
// dashboard listing that instance as they left it.

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture_server.h"

namespace vantorel_test {

class CreatorStudioService {
 public:
  // The id the service gives the cloud instance it creates.
  explicit CreatorStudioService(FixtureServer& cloud, std::string created_id = "cloud-1");

  // The verdict of every publish request from now on, with the files it names.
  void verdict(std::string status, std::vector<std::string> files = {});
  // The "missing" lists of the next publish requests, one each in turn; after
  // them the service lists the SHA-256 files it has not been sent yet.
  void script_missing(std::vector<std::vector<std::string>> lists);
  // A file the service has before anything is uploaded.
  void holds(const std::string& sha256);
  // Uploads of this SHA-256 answer the status and this error code.
  void refuse_upload(const std::string& sha256, int status, std::string error);
  // Answers the dashboard for the team: the instance once created, with its
  // codes (named CODE-1, CODE-2, ... as they are added) and allowed players.
  void serve_dashboard(FixtureServer& cloud, std::string team);

  int creates() const;
  std::vector<nlohmann::json> create_bodies() const;
  std::vector<nlohmann::json> publish_bodies() const;
  // SHA-256 of each upload in the order they arrived, and the bytes kept.
  std::vector<std::string> uploads() const;
  std::optional<std::string> stored(const std::string& sha256) const;
  // The raw body of every look request, as sent.
  std::vector<std::string> look_bodies() const;
  // The bodies of the code and allow requests, as read.
  std::vector<nlohmann::json> code_bodies() const;
  std::vector<nlohmann::json> allow_bodies() const;

 private:
  Answer on_request(const LoggedRequest& request);
  nlohmann::json dashboard() const;

  std::string created_id_;
  mutable std::mutex mutex_;
  std::string status_ = "published";
  std::vector<std::string> files_;
  std::vector<std::vector<std::string>> scripted_;
  std::map<std::string, std::string> stored_;
  std::set<std::string> held_;
  std::map<std::string, std::pair<int, std::string>> refused_;
  std::vector<nlohmann::json> creates_;
  std::vector<nlohmann::json> publishes_;
  std::vector<std::string> uploads_;
  std::vector<std::string> looks_;
  std::vector<nlohmann::json> codes_;
  std::vector<nlohmann::json> allowed_;
  std::string team_;
  bool published_ = false;
};

}  // namespace vantorel_test
