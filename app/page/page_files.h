#pragma once
// The page's files as carried in the executable: stored Brotli-compressed
// under their path in ui/, served decompressed with a content type.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/embedded.h"
#include "core/error.h"

namespace vantorel {

class PageFiles {
 public:
  // The table's names are paths relative to ui/ ("css/base.css"); keys are
  // the same paths with a leading "/".
  explicit PageFiles(const launcher_core::EmbeddedFile* table);

  // The compressed bytes of a key, or null when the page has no such file.
  const launcher_core::EmbeddedFile* find(std::string_view key) const;
  std::vector<std::string> keys() const;

 private:
  const launcher_core::EmbeddedFile* table_;
};

// The whole decompressed content of one Brotli stream.
launcher_core::Result<std::string> brotli_decode(std::string_view compressed);

// The content type for a path by its extension; module scripts load only
// under a script type, so ".js" must be text/javascript.
std::string_view content_type_for(std::string_view path);

}  // namespace vantorel
