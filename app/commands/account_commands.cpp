#include "app/commands/account_commands.h"

namespace vantorel::commands {

BodyResult sign_in(const Launcher&, Jobs&, const std::string&, const std::string&, const AppHandle&) {
  return not_available("sign_in");
}
BodyResult activate_account(const Launcher&, const std::string&) {
  return not_available("activate_account");
}
BodyResult remove_account(const Launcher&, const std::string&) {
  return not_available("remove_account");
}

}  // namespace vantorel::commands
