#pragma once
// Files a creator hands the cloud service, each stored there under its
// SHA-256. A file is streamed from the disk as it is sent, so a world or a
// pack of gigabytes never has to fit in memory.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/fs/regular_file.h"
#include "core/launcher.h"

namespace launcher_core {

// The file's last path component as text (bytes that are not UTF-8 as
// U+FFFD); the empty text for a path without one.
std::string upload_file_name(const std::filesystem::path& path);

// PUT "/api/creator/files/<sha256>" with the file's bytes and its name in
// "X-File-Name". The file is opened without following a link and must be a
// regular file (else Io); the reply's value is dropped.
Status upload_creator_file(const Launcher& launcher, const AccountServices& services, std::string_view sha256,
                           const std::filesystem::path& path, std::stop_token stop = {});
// The same for a file the caller opened, sent from its start (its offset
// is not used) under the name `file_name`.
Status upload_creator_file(const Launcher& launcher, const AccountServices& services, std::string_view sha256,
                           const RegularFile& file, std::string file_name, std::stop_token stop = {});

// The SHA-256 of a regular file, opened without following a link (else Io).
Result<std::string> sha256_of_regular_file(const std::filesystem::path& path);

}  // namespace launcher_core
