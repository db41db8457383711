#pragma once
// The two file steps of identification: bringing the store up to date with
// the files on disk (hashing only new or resized files), and reading the own
// metadata of files the repository does not know.

#include <string_view>

#include "core/content/content_store.h"

namespace launcher_core {

// The store for the files listed now: an entry whose size still matches is
// kept whole, any other file is hashed anew with no source, about or hold.
// Entries of files no longer listed are dropped. A file present both enabled
// and disabled is recorded from its enabled form alone. Nothing is saved.
Result<ContentStore> hash_content(const Launcher& launcher, std::string_view id);

// Fills About for every listed file whose entry has none and no Source with
// a project (an empty About marks a file as read), then saves the store.
Status read_mod_metadata(const Launcher& launcher, std::string_view id, ContentStore& store);

}  // namespace launcher_core
