/*
 * Sends all the file numbers in one request and sorts the reply into downloads and missing files.
 * A file with an address yields both a download item and a content entry; one without yields only
 * a missing record. Any error ends the call without a partial result.
 */
#include "core/modpacks/curse_resolution.h"

#include "core/fs/paths.h"
#include "core/net/http_client.h"

namespace launcher_core {

// "a.b.jar" gives "a.b", and a name without a dot is kept whole.
std::string title_from_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

Result<CurseFiles> resolve_curse_files(const Launcher& launcher, const std::vector<CurseFile>& files,
                                       const std::filesystem::path& game, std::stop_token stop) {
  const std::string& base = launcher.endpoints().cloud;
  if (base.empty()) return fail(ErrorKind::CurseForge);
  HttpRequest request;
  request.method = "POST";
  request.url = base + "/api/curseforge/files";
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = curse_resolution_request(files);
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request, stop));
  if (response.status < 200 || response.status > 299) return fail(ErrorKind::CurseForge);
  LC_TRY_ASSIGN(const CurseReply reply, parse_curse_reply(response.body));

  CurseFiles out;
  for (const CurseDownload& file : reply.files) {
    // The name becomes part of a path below, so it is checked before use, and one bad name fails
    // the whole call.
    LC_TRY(safe_segment(file.name));
    if (!file.url) {
      out.missing.push_back({file.name, file.page});
      continue;
    }
    out.items.push_back({file.size, *file.url, game / content_folder(file.kind) / file.name, file.sha1});
    Known known;
    known.sha1 = file.sha1;
    known.size = file.size;
    known.source = Source{.project = std::nullopt,
                          .number = std::nullopt,
                          .channel = std::nullopt,
                          .title = title_from_file_name(file.name),
                          .icon = std::nullopt,
                          .url = *file.url};
    // The key is made from the same kind and name as the download path, so the entry describes the
    // file that will land there.
    out.entries.emplace_back(store_key(file.kind, file.name), std::move(known));
  }
  return out;
}

}  // namespace launcher_core
