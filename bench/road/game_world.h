#pragma once
// A game version shaped like a real one, as the vendor's hosts would serve
// it: the libraries and sizes of a real version document, an asset index of
// the real size mix, and a Java runtime whose manifest has the real shape.
// Every body is cut from one buffer of deterministic bytes, so the world is
// the same in every process that builds it.
//
// The client jar is the fixture game behind padding of the real jar's size,
// and the runtime's java a script to the system's, so the version runs.

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bench {

inline constexpr const char* kWorldVersion = "1.20.1";
// The same version with a quarter of the asset objects, to see whether the
// install's memory grows with the number of files.
inline constexpr const char* kWorldQuarterVersion = "1.20.1-quarter";
inline constexpr std::size_t kAssetObjects = 4000;

class GameWorld {
 public:
  GameWorld();
  // The body served at the path of a vendor address ("/v1/packages/...").
  std::optional<std::string_view> find(std::string_view path) const;
  // One path of a downloaded file a line, the documents left out.
  const std::string& file_list() const { return file_list_; }

 private:
  std::string add_file(std::string_view real_url, std::string_view bytes);
  std::string add_document(std::string_view real_url, std::string text);
  std::string_view cut(std::size_t size);

  std::string bytes_;
  std::list<std::string> owned_;  // bodies made whole, not cut from the bytes
  std::size_t next_offset_ = 0;
  std::unordered_map<std::string, std::string> documents_;
  std::unordered_map<std::string, std::string_view> files_;
  std::string file_list_;
};

}  // namespace bench
