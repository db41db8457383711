/*
 * Fills in a few fields, saves the instance through the instance store and gives it back; a failed
 * save becomes an exception, so no test goes on without its instance.
 */
#include "tests/support/sample_instance.h"

#include <stdexcept>

#include "core/instances/instance_store.h"

namespace vantorel_test {

launcher_core::Instance save_sample_instance(const std::filesystem::path& data, const std::string& id,
                                             const std::string& name, std::uint64_t created) {
  launcher_core::Instance in;
  in.id = id;
  in.name = name;
  in.minecraft = "1.20.1";
  in.created = created;
  if (auto saved = launcher_core::save_instance(data, in); !saved) throw std::runtime_error(saved.error().debug());
  return in;
}

}  // namespace vantorel_test
