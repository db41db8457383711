#pragma once
// Files carried inside the binary (see cmake/Embed.cmake).

#include <string_view>

namespace launcher_core {

struct EmbeddedFile {
  const char* name;
  const char* start;
  const char* end;
  std::string_view bytes() const { return {start, static_cast<std::size_t>(end - start)}; }
};

// Looks a file up by its relative name in a table ending with a null name.
const EmbeddedFile* find_embedded(const EmbeddedFile* table, std::string_view name);

}  // namespace launcher_core
