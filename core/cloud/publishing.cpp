/*
 * Publishes by describing every chosen file to the service, uploading the ones it reports missing,
 * and sending the same description again. publish_instance drives the steps: link_publication ties
 * the local instance to a cloud one and stores the folder choice, which collect_publish_files then
 * reads from the returned instance, so linking has to come first. CollectedFiles carries the
 * result onward: its entries become the request body, and its paths lead from a hash in the reply
 * back to a file on disk. The look is pushed only after the service has accepted the files.
 */
#include "core/cloud/publishing.h"

#include <set>
#include <system_error>
#include <utility>

#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_request.h"
#include "core/cloud/creator_files.h"
#include "core/cloud/look_push.h"
#include "core/cloud/shareable_folders.h"
#include "core/content/content_store.h"
#include "core/content/identify.h"
#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/fs/regular_file.h"
#include "core/instances/instance_store.h"
#include "core/json/read.h"
#include "core/net/digest.h"

namespace launcher_core {

namespace {

constexpr std::string_view kInstancesPath = "/api/creator/instances";
// The hash function is chosen by its length in hexadecimal digits: the 20 bytes of SHA-1 make 40,
// the 32 bytes of SHA-256 make 64.
constexpr std::size_t kSha1Hex = 40;
constexpr std::size_t kSha256Hex = 64;

// The keys the create and the publish bodies share.
nlohmann::json version_fields(const Instance& instance) {
  return {{"loader", loader_kind_name(instance.loader.kind)},
          {"loaderVersion", nlohmann::json(text_or_null(instance.loader.version))},
          {"minecraft", instance.minecraft}};
}

Result<std::string> read_created_id(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Created"));
  return r.required<std::string>("id", json::read_string);
}

Result<std::string> create_cloud_instance(const Launcher& launcher, const AccountServices& services,
                                          const Instance& instance, const std::string& visibility,
                                          std::stop_token stop) {
  nlohmann::json body = version_fields(instance);
  body["title"] = instance.name;
  body["visibility"] = visibility;
  return cloud_request_as<std::string>(launcher, services,
                                       cloud_json_request("POST", std::string(kInstancesPath), body),
                                       read_created_id, stop);
}

// Reuses the instance's link or makes one, then saves the chosen folders
// with it under the file's lock, so an edit meanwhile is kept.
Result<Instance> link_publication(const Launcher& launcher, const AccountServices& services,
                                  std::string_view id, const std::vector<std::string>& folders,
                                  const std::string& visibility, std::stop_token stop) {
  const auto& data = launcher.data_dir();
  // Read without the lock, because creating the cloud instance is a network request that may take
  // long. This copy only supplies the existing link or the fields of the create request; it is
  // never saved.
  LC_TRY_ASSIGN(const Instance before, load_instance(data, id));
  std::string remote;
  if (before.publication) {
    remote = before.publication->id;
  } else {
    LC_TRY_ASSIGN(remote, create_cloud_instance(launcher, services, before, visibility, stop));
  }
  LC_TRY_ASSIGN(const std::filesystem::path file, instance_file(data, id));
  const PathLock lock(file);
  // Loaded afresh, since the copy above may be out of date by now. Saving that one would undo an
  // edit made during the request.
  LC_TRY_ASSIGN(Instance instance, load_instance(data, id));
  // Replaces the whole publication, so a folder chosen last time but absent from `folders` is no
  // longer shared. The returned instance always has a publication, which publish_instance relies
  // on.
  instance.publication = Publication{std::move(remote), folders};
  LC_TRY(save_instance(data, instance));
  return instance;
}

// The entry for a file the service can be pointed to by address: it carries the SHA-1 and the URL
// and no SHA-256, and describe_file records no upload path for it.
nlohmann::json known_entry(const std::string& relative, const Known& known, const Source& source) {
  return {{"icon", nlohmann::json(text_or_null(source.icon))},
          {"path", relative},
          {"project", nlohmann::json(text_or_null(source.project))},
          {"sha1", known.sha1},
          {"size", known.size},
          {"title", source.title},
          {"url", source.url},
          {"version", nlohmann::json(text_or_null(source.number))}};
}

Status describe_file(const WalkedFile& walked, const ContentStore& store, CollectedFiles& out) {
  // Opened once; the size and both hashes come from this one descriptor, so they describe the same
  // file even if the path is replaced meanwhile.
  LC_TRY_ASSIGN(const RegularFile file, open_regular_file_beneath(out.game, walked.below));
  const auto known = store.find(walked.relative);
  // The size is compared first because it costs nothing, and a mismatch saves a SHA-1 pass over
  // the whole file.
  if (known != store.end() && known->second.size == file.size && known->second.source) {
    // The stored SHA-1 may date from before an edit that kept the size, so the file is hashed
    // again. If the two differ, it is described below like any unknown file.
    LC_TRY_ASSIGN(const std::string sha1, hash_open_file_from_start(file.fd.get(), kSha1Hex));
    if (sha1 == known->second.sha1) {
      out.entries.push_back(known_entry(walked.relative, known->second, *known->second.source));
      return {};
    }
  }
  // After a failed SHA-1 match the descriptor has already been read to its end, so this hash has
  // to begin again at the start.
  LC_TRY_ASSIGN(std::string sha256, hash_open_file_from_start(file.fd.get(), kSha256Hex));
  // The entry copies the hash, and only then may the next line move it into the map. Two files
  // with equal contents yield two entries but one path, so the contents go up once.
  out.entries.push_back({{"path", walked.relative}, {"sha256", sha256}, {"size", file.size}});
  out.paths.insert_or_assign(std::move(sha256), walked.below);
  return {};
}

Result<PublishReply> send_publish(const Launcher& launcher, const AccountServices& services,
                                  const std::string& path, const std::string& body, std::stop_token stop) {
  // The body arrives as finished text, which lets publish_instance send exactly the same bytes
  // twice.
  CloudRequest request;
  request.method = "POST";
  request.path = path;
  request.body = body;
  request.json_body = true;
  return cloud_request_as<PublishReply>(launcher, services, request, read_publish_reply, stop);
}

struct Upload {
  std::string sha256;
  std::filesystem::path below;  // below the game folder
  std::uint64_t size = 0;
};

// In the reply's order, each file once however often the reply names it.
std::vector<Upload> uploads_for(const PublishReply& reply, const CollectedFiles& collected) {
  std::vector<Upload> uploads;
  // The views point at the keys of `collected.paths`, which outlives this set and is not changed
  // here.
  std::set<std::string_view> named;
  for (const auto& sha256 : reply.missing) {
    const auto found = collected.paths.find(sha256);
    // A hash that was not collected is skipped, so the reply can only pick among the files just
    // described. Example: with a and b collected, a missing list of a, b, a, z gives uploads for a
    // and b.
    if (found == collected.paths.end() || !named.insert(found->first).second) continue;
    std::error_code ec;
    const auto size = std::filesystem::file_size(collected.game / found->second, ec);
    // The size only feeds the progress figures. A file that cannot be measured counts as 0 here,
    // and opening it for the upload decides whether the publish fails.
    uploads.push_back({sha256, found->second, ec ? 0 : size});
  }
  return uploads;
}

void report(const ProgressFn& progress, JobStage stage, std::uint64_t done, std::uint64_t total) {
  // An empty function is allowed and means nobody is listening.
  if (progress) progress(stage, done, total);
}

}  // namespace

Result<CollectedFiles> collect_publish_files(const Launcher& launcher, const Instance& instance,
                                             std::stop_token stop) {
  LC_TRY_ASSIGN(const std::filesystem::path game, game_dir(launcher.data_dir(), instance.id));
  LC_TRY_ASSIGN(const ContentStore store, read_content_store(launcher, instance.id));
  std::vector<WalkedFile> walked;
  CollectedFiles collected;
  collected.game = game;
  // Without a publication there are no chosen folders, and the result is an empty collection, not
  // an error.
  if (instance.publication) {
    for (const auto& name : instance.publication->folders) {
      // Comes before the segment check, so an unshared name is passed over instead of failing the
      // publish.
      if (is_unshared_name(name)) continue;
      LC_TRY(safe_segment(name));
      std::error_code ec;
      (void)std::filesystem::status(game / name, ec);
      // A chosen folder that cannot be looked up, such as one deleted since the choice, adds no
      // files and does not stop the publish.
      if (ec) continue;
      LC_TRY(walk_files(game / name, name, walked));
    }
  }
  collected.entries.reserve(walked.size());
  for (const auto& file : walked) {
    // Asked between files only: describe_file takes no stop token, so a large file being hashed is
    // finished first.
    if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
    LC_TRY(describe_file(file, store, collected));
  }
  return collected;
}

Result<PublishReply> read_publish_reply(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct PublishReply"));
  const json::FieldReader<std::vector<std::string>> texts = json::list_of<std::string>(json::read_string);
  PublishReply reply;
  LC_TRY_ASSIGN(reply.status, r.required<std::string>("status", json::read_string));
  LC_TRY_ASSIGN(reply.files, r.required<std::vector<std::string>>("files", texts));
  // The service may leave this key out. That reads as an empty list, meaning nothing to upload,
  // whereas a missing "status" or "files" is an error.
  LC_TRY_ASSIGN(auto missing, r.optional<std::vector<std::string>>("missing", texts));
  reply.missing = std::move(missing).value_or(std::vector<std::string>{});
  return reply;
}

nlohmann::ordered_json published_to_json(const Published& published) {
  // ordered_json keeps the keys as written here; the plain json type would sort "files" before
  // "status".
  return {{"status", published.status}, {"files", published.files}};
}

Result<Published> publish_instance(const Launcher& launcher, const AccountServices& services,
                                   std::string_view id, const std::vector<std::string>& folders,
                                   const std::string& visibility, const ProgressFn& progress,
                                   std::stop_token stop) {
  report(progress, JobStage::Preparing, 0, 0);
  // Called for its refusal alone: the loaded instance is dropped, and link_publication reads its
  // own.
  LC_TRY(load_instance_for_change(launcher.data_dir(), id));
  // What Modrinth knows lets files go by address; without it they are uploaded.
  (void)identify_files(launcher, id);
  // The last chance to stop before anything is created in the cloud or saved in the instance.
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);

  LC_TRY_ASSIGN(const Instance instance, link_publication(launcher, services, id, folders, visibility, stop));
  LC_TRY_ASSIGN(const CollectedFiles collected, collect_publish_files(launcher, instance, stop));

  LC_TRY_ASSIGN(const std::string path, cloud_path(kInstancesPath, instance.publication->id));
  const std::string publish_path = path + "/publish";
  nlohmann::json body = version_fields(instance);
  body["files"] = collected.entries;
  // Serialised once and used for both requests, so the second describes the same files as the
  // first even if the folders change during the uploads.
  const std::string body_text = compact_json(body);
  LC_TRY_ASSIGN(PublishReply reply, send_publish(launcher, services, publish_path, body_text, stop));

  // With nothing missing, the first reply is already the final one and the second request is
  // skipped.
  if (!reply.missing.empty()) {
    const std::vector<Upload> uploads = uploads_for(reply, collected);
    std::uint64_t total = 0;
    // Summed before the first upload so that the total stays fixed. Example: files of 30 and 70
    // bytes report 0 of 100, 30 of 100 and finally 100 of 100.
    for (const auto& upload : uploads) total += upload.size;
    std::uint64_t done = 0;
    for (const auto& upload : uploads) {
      if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
      report(progress, JobStage::Uploading, done, total);
      // Opened again below the game folder: the folders on the way may have
      // changed since the collection.
      LC_TRY_ASSIGN(const RegularFile file, open_regular_file_beneath(collected.game, upload.below));
      LC_TRY(
          upload_creator_file(launcher, services, upload.sha256, file, upload_file_name(upload.below), stop));
      // Counted only once the upload has succeeded; the loop reports before each file, so the full
      // total needs the extra report after it.
      done += upload.size;
    }
    if (!uploads.empty()) report(progress, JobStage::Uploading, total, total);
    // Tells the service to go on now that the files are there. This reply replaces the first, and
    // its status and files are what the caller gets; no further round of uploads follows.
    LC_TRY_ASSIGN(reply, send_publish(launcher, services, publish_path, body_text, stop));
  }

  // A failure here fails the whole call although the files were accepted. Publishing again finds
  // the saved link and repeats the steps against the same cloud instance.
  LC_TRY(push_instance_look(launcher, services, id, stop));
  return Published{std::move(reply.status), std::move(reply.files)};
}

}  // namespace launcher_core
