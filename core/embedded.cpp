/*
 * Searches a table of embedded files in order; the first equal name wins.
 */
#include "core/embedded.h"

namespace launcher_core {

// The result points into the table itself.
const EmbeddedFile* find_embedded(const EmbeddedFile* table, std::string_view name) {
  for (const EmbeddedFile* f = table; f->name != nullptr; ++f) {
    if (name == f->name) return f;
  }
  return nullptr;
}

}  // namespace launcher_core
