#include "app/commands/cloud_commands.h"

namespace vantorel::commands {

BodyResult sync_library(const Launcher&) {
  return not_available("sync_library");
}
BodyResult join_instance(const Launcher&, const std::string&) {
  return not_available("join_instance");
}
BodyResult leave_instance(const Launcher&, Jobs&, const std::string&) {
  return not_available("leave_instance");
}
BodyResult remote_contents(const Launcher&, const std::string&) {
  return not_available("remote_contents");
}
BodyResult report_instance(const Launcher&, const std::string&, const std::string&, const std::string&) {
  return not_available("report_instance");
}
BodyResult open_creator_page(const AppHandle&) {
  return not_available("open_creator_page");
}
BodyResult redeem_creator_code(const Launcher&, const std::string&) {
  return not_available("redeem_creator_code");
}
BodyResult creator_dashboard(const Launcher&) {
  return not_available("creator_dashboard");
}
BodyResult shareable(const Launcher&, const std::string&) {
  return not_available("shareable");
}
BodyResult publish(const Launcher&, Jobs&, const std::string&, const std::vector<std::string>&,
                   const std::string&, const AppHandle&) {
  return not_available("publish");
}
BodyResult push_look(const Launcher&, const std::string&) {
  return not_available("push_look");
}
BodyResult edit_publication(const Launcher&, const std::string&, const nlohmann::json&) {
  return not_available("edit_publication");
}
BodyResult remove_publication(const Launcher&, const std::string&) {
  return not_available("remove_publication");
}
BodyResult add_code(const Launcher&, const std::string&, const nlohmann::json&) {
  return not_available("add_code");
}
BodyResult revoke_code(const Launcher&, const std::string&, const std::string&, bool) {
  return not_available("revoke_code");
}
BodyResult allow_player(const Launcher&, const std::string&, const std::string&) {
  return not_available("allow_player");
}
BodyResult disallow_player(const Launcher&, const std::string&, const std::string&) {
  return not_available("disallow_player");
}

}  // namespace vantorel::commands
