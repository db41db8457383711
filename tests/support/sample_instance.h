#pragma once
// A minimal instance saved for a test: vanilla on 1.20.1, not installed.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/instances/instance.h"

namespace vantorel_test {

launcher_core::Instance save_sample_instance(const std::filesystem::path& data, const std::string& id,
                                             const std::string& name, std::uint64_t created = 1);

}  // namespace vantorel_test
