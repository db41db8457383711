#pragma once
// Turns one cloud record into the local instance that copies it, or brings
// that instance up to date: name, versions, look and its pictures, and the
// link to the cloud instance. No availability check is made here.

#include <optional>
#include <stop_token>
#include <string_view>

#include "core/cloud/library_records.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/launcher.h"

namespace launcher_core {

// `existing` names the local instance to refresh (only its id is used; the
// record is read again from disk), or none to make a new one. A picture that
// cannot be had leaves its slot empty without failing. A picture already in
// the theme folder is taken only when its bytes have the digest that is its
// name; a fetched one is flushed to the disk, with its folder, before the
// record that names it is saved. The instance is saved
// before pictures it no longer names are removed, and a new instance whose
// save fails leaves no folder behind. Applies to one instance never overlap.
Result<Instance> apply_library_instance(const Launcher& launcher, const RemoteInstance& remote,
                                        std::string_view account, const std::optional<Instance>& existing,
                                        std::stop_token stop = {});

}  // namespace launcher_core
