/*
 * Sends a file to the cloud under a digest the caller supplies, and computes such a digest from a
 * file on disk. The upload by path opens the file and passes it to the upload for open files,
 * which builds the PUT request around the descriptor.
 */
#include "core/cloud/creator_files.h"

#include "core/cloud/cloud_address.h"
#include "core/cloud/cloud_request.h"
#include "core/net/digest.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

constexpr std::string_view kFilesPath = "/api/creator/files";

}  // namespace

std::string upload_file_name(const std::filesystem::path& path) {
  return utf8_lossy(path.filename().native());
}

Status upload_creator_file(const Launcher& launcher, const AccountServices& services, std::string_view sha256,
                           const std::filesystem::path& path, std::stop_token stop) {
  // This handle owns the descriptor and must outlive the call below, which only borrows it.
  LC_TRY_ASSIGN(const RegularFile file, open_regular_file(path));
  return upload_creator_file(launcher, services, sha256, file, upload_file_name(path), stop);
}

Status upload_creator_file(const Launcher& launcher, const AccountServices& services, std::string_view sha256,
                           const RegularFile& file, std::string file_name, std::stop_token stop) {
  LC_TRY_ASSIGN(std::string target, cloud_path(kFilesPath, sha256));
  CloudRequest request;
  request.method = "PUT";
  request.path = std::move(target);
  request.file_name = std::move(file_name);
  // The size is the one recorded in the handle, not measured again here.
  request.file_body = FileBody{file.fd.get(), file.size};
  LC_TRY(cloud_request(launcher, services, request, stop));
  return {};
}

Result<std::string> sha256_of_regular_file(const std::filesystem::path& path) {
  LC_TRY_ASSIGN(const RegularFile file, open_regular_file(path));
  return hash_open_file_from_start(file.fd.get(), 64);
}

}  // namespace launcher_core
