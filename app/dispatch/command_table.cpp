/*
 * Builds the list of commands the page may call as a constant array and looks up rows in it. The
 * command template checks a row against its body while compiling and stores the invoker made for
 * that body, so a finished row is plain data with a function pointer. Dispatch passes the
 * requested name to find_command, picks the thread from the row's runs value and calls its invoke,
 * which reads the arguments in the order written in the row. The array does not change at run
 * time, so both functions work from several threads without a lock.
 */
#include "app/dispatch/command_table.h"

#include <algorithm>

#include "app/commands/account_commands.h"
#include "app/commands/cloud_commands.h"
#include "app/commands/content_commands.h"
#include "app/commands/instance_commands.h"
#include "app/commands/loader_commands.h"
#include "app/commands/looks_commands.h"
#include "app/commands/shell_commands.h"
#include "app/commands/version_commands.h"
#include "app/dispatch/command_binding.h"

namespace vantorel {
namespace {

using namespace commands;

// The page's whole interface to the backend. open_page, open_store,
// open_folder, open_creator_page and sign_in take the application handle for
// its opener (they open a page or folder in the desktop's applications).
constexpr std::array<CommandRow, kCommandCount> kCommands = {
    // Start-up data, settings, self-update and opening pages and folders.
    command<&bootstrap>("bootstrap", Runs::Loop, Area::Shell, job::none(), ReplyKind::Record,
                        {arg::launcher()}),
    command<&save_settings>("save_settings", Runs::Loop, Area::Shell, job::none(), ReplyKind::Record,
                            {arg::launcher(), arg::settings_record("settings")}),
    command<&cancel>("cancel", Runs::Loop, Area::Shell, job::none(), ReplyKind::Null,
                     {arg::jobs(), arg::text("id")}),
    command<&find_update>("find_update", Runs::Task, Area::Shell, job::none(), ReplyKind::OptionalRecord,
                          {arg::launcher()}),
    command<&install_update>("install_update", Runs::Task, Area::Shell, job::named("update"), ReplyKind::Null,
                             {arg::launcher(), arg::jobs(), arg::update_record("update"), arg::app()}),
    command<&open_page>("open_page", Runs::Task, Area::Shell, job::none(), ReplyKind::Null,
                        {arg::text("address"), arg::app()}),
    command<&open_store>("open_store", Runs::Task, Area::Shell, job::none(), ReplyKind::Null, {arg::app()}),
    command<&open_folder>(
        "open_folder", Runs::Task, Area::Shell, job::none(), ReplyKind::Null,
        {arg::launcher(), arg::folder_kind("folder"), arg::optional_text("id"), arg::app()}),

    // Signing in, switching and removing accounts.
    command<&sign_in>("sign_in", Runs::Task, Area::Accounts, job::named("sign-in"), ReplyKind::Record,
                      {arg::launcher(), arg::jobs(), arg::text("title"), arg::text("body"), arg::app()}),
    command<&activate_account>("activate_account", Runs::Loop, Area::Accounts, job::none(), ReplyKind::Record,
                               {arg::launcher(), arg::text("id")}),
    command<&remove_account>("remove_account", Runs::Loop, Area::Accounts, job::none(), ReplyKind::Record,
                             {arg::launcher(), arg::text("id")}),

    // The game version list and the clean-up of shared game files.
    command<&game_versions>("game_versions", Runs::Task, Area::Minecraft, job::none(), ReplyKind::List,
                            {arg::launcher()}),
    command<&clean_up>("clean_up", Runs::Task, Area::Minecraft, job::none(), ReplyKind::Number,
                       {arg::launcher()}),

    // Mod loader versions.
    command<&loader_versions>("loader_versions", Runs::Task, Area::Loaders, job::none(), ReplyKind::List,
                              {arg::launcher(), arg::loader_kind("loader"), arg::text("minecraft")}),

    // Instances, installing and playing them, and their screenshot albums.
    command<&instances>("instances", Runs::Loop, Area::Instances, job::none(), ReplyKind::List,
                        {arg::launcher()}),
    command<&create_instance>("create_instance", Runs::Task, Area::Instances, job::none(), ReplyKind::Record,
                              {arg::launcher(), arg::text("name"), arg::text("minecraft"),
                               arg::loader_kind("loader"), arg::optional_text("loaderVersion")}),
    command<&change_version>("change_version", Runs::Task, Area::Instances, job::busy_check(),
                             ReplyKind::Record,
                             {arg::launcher(), arg::jobs(), arg::text("id"), arg::text("minecraft"),
                              arg::loader_kind("loader"), arg::optional_text("loaderVersion")}),
    command<&edit_instance>(
        "edit_instance", Runs::Loop, Area::Instances, job::none(), ReplyKind::Record,
        {arg::launcher(), arg::text("id"), arg::text("name"), arg::optional_whole("memoryMb")}),
    command<&delete_instance>("delete_instance", Runs::Task, Area::Instances, job::busy_check(),
                              ReplyKind::Null, {arg::launcher(), arg::jobs(), arg::text("id")}),
    command<&install_instance>(
        "install_instance", Runs::Task, Area::Instances, job::by_instance(), ReplyKind::Null,
        {arg::launcher(), arg::jobs(), arg::text("id"), arg::flag("repair"), arg::app()}),
    command<&play>("play", Runs::Task, Area::Instances, job::by_instance(), ReplyKind::Null,
                   {arg::launcher(), arg::jobs(), arg::text("id"), arg::app()}),
    command<&albums>("albums", Runs::Task, Area::Instances, job::none(), ReplyKind::List, {arg::launcher()}),
    command<&delete_capture>("delete_capture", Runs::Task, Area::Instances, job::none(), ReplyKind::Null,
                             {arg::launcher(), arg::text("album"), arg::text("file")}),

    // An instance's mods, resource packs and shader packs, modpacks and other launchers' instances.
    command<&content>("content", Runs::Task, Area::Content, job::none(), ReplyKind::List,
                      {arg::launcher(), arg::text("id")}),
    command<&identify_content>("identify_content", Runs::Task, Area::Content, job::none(), ReplyKind::List,
                               {arg::launcher(), arg::text("id")}),
    command<&content_updates>("content_updates", Runs::Task, Area::Content, job::none(), ReplyKind::List,
                              {arg::launcher(), arg::text("id")}),
    command<&search_content>("search_content", Runs::Task, Area::Content, job::none(), ReplyKind::Record,
                             {arg::launcher(), arg::text("id"), arg::content_kind("kind"), arg::text("query"),
                              arg::whole("page")}),
    command<&add_content>("add_content", Runs::Task, Area::Content, job::none(), ReplyKind::Null,
                          {arg::launcher(), arg::text("id"), arg::text("project")}),
    command<&add_fabric_api>("add_fabric_api", Runs::Task, Area::Content, job::none(), ReplyKind::Null,
                             {arg::launcher(), arg::text("id")}),
    command<&content_versions>(
        "content_versions", Runs::Task, Area::Content, job::none(), ReplyKind::List,
        {arg::launcher(), arg::text("id"), arg::content_kind("kind"), arg::text("file")}),
    command<&change_content>("change_content", Runs::Task, Area::Content, job::none(), ReplyKind::Null,
                             {arg::launcher(), arg::text("id"), arg::content_kind("kind"), arg::text("file"),
                              arg::text("version")}),
    command<&update_content>("update_content", Runs::Task, Area::Content, job::none(), ReplyKind::Null,
                             {arg::launcher(), arg::text("id"), arg::text_list("files")}),
    command<&toggle_content>(
        "toggle_content", Runs::Task, Area::Content, job::none(), ReplyKind::Null,
        {arg::launcher(), arg::text("id"), arg::content_kind("kind"), arg::text("file"), arg::flag("on")}),
    command<&remove_content>(
        "remove_content", Runs::Task, Area::Content, job::none(), ReplyKind::Null,
        {arg::launcher(), arg::text("id"), arg::content_kind("kind"), arg::text("file")}),
    command<&add_files>("add_files", Runs::Task, Area::Content, job::none(), ReplyKind::List,
                        {arg::launcher(), arg::text("id"), arg::path_list("files")}),
    command<&pick_files>("pick_files", Runs::Task, Area::Content, job::none(), ReplyKind::List, {arg::app()}),
    command<&pick_pack>("pick_pack", Runs::Task, Area::Content, job::none(), ReplyKind::OptionalText,
                        {arg::flag("folder"), arg::app()}),
    command<&import_pack>("import", Runs::Task, Area::Content, job::named("import"), ReplyKind::Record,
                          {arg::launcher(), arg::jobs(), arg::path("path"), arg::app()}),
    command<&export_pack>("export", Runs::Task, Area::Content, job::by_instance(), ReplyKind::Flag,
                          {arg::launcher(), arg::jobs(), arg::text("id"), arg::app()}),
    command<&find_launchers>("find_launchers", Runs::Task, Area::Content, job::none(), ReplyKind::List,
                             {arg::launcher()}),
    command<&look_into>("look_into", Runs::Task, Area::Content, job::none(), ReplyKind::List,
                        {arg::launcher(), arg::path("folder")}),

    // Skins, capes and the looks of instances.
    command<&wardrobe>("wardrobe", Runs::Task, Area::Looks, job::none(), ReplyKind::Record,
                       {arg::launcher()}),
    command<&pick_skin>("pick_skin", Runs::Task, Area::Looks, job::none(), ReplyKind::OptionalRecord,
                        {arg::app()}),
    command<&wear_skin>("wear_skin", Runs::Task, Area::Looks, job::none(), ReplyKind::Record,
                        {arg::launcher(), arg::skin_model("model"), arg::text("image")}),
    command<&texture>("texture", Runs::Task, Area::Looks, job::none(), ReplyKind::Text,
                      {arg::launcher(), arg::text("url")}),
    command<&saved_skins>("saved_skins", Runs::Task, Area::Looks, job::none(), ReplyKind::List,
                          {arg::launcher()}),
    command<&save_skin>("save_skin", Runs::Task, Area::Looks, job::none(), ReplyKind::Text,
                        {arg::launcher(), arg::optional_text("id"), arg::text("name"),
                         arg::skin_model("model"), arg::text("image")}),
    command<&delete_skin>("delete_skin", Runs::Task, Area::Looks, job::none(), ReplyKind::Null,
                          {arg::launcher(), arg::text("id")}),
    command<&change_skin_model>("change_skin_model", Runs::Task, Area::Looks, job::none(), ReplyKind::Record,
                                {arg::launcher(), arg::skin_model("model")}),
    command<&choose_cape>("choose_cape", Runs::Task, Area::Looks, job::none(), ReplyKind::Record,
                          {arg::launcher(), arg::optional_text("cape")}),
    command<&save_theme>("save_theme", Runs::Task, Area::Looks, job::none(), ReplyKind::Null,
                         {arg::launcher(), arg::text("id"), arg::theme_record("theme")}),
    command<&pick_theme_image>("pick_theme_image", Runs::Task, Area::Looks, job::none(), ReplyKind::Flag,
                               {arg::launcher(), arg::text("id"), arg::image_slot("slot"), arg::app()}),
    command<&clear_theme_image>("clear_theme_image", Runs::Task, Area::Looks, job::none(), ReplyKind::Null,
                                {arg::launcher(), arg::text("id"), arg::image_slot("slot")}),

    // The cloud library and the creator studio.
    command<&sync_library>("sync_library", Runs::Task, Area::Cloud, job::none(), ReplyKind::Record,
                           {arg::launcher(), arg::jobs()}),
    command<&join_instance>("join_instance", Runs::Task, Area::Cloud, job::none(), ReplyKind::Record,
                            {arg::launcher(), arg::text("code")}),
    command<&leave_instance>("leave_instance", Runs::Task, Area::Cloud, job::busy_check(), ReplyKind::Null,
                             {arg::launcher(), arg::jobs(), arg::text("id")}),
    command<&remote_contents>("remote_contents", Runs::Task, Area::Cloud, job::none(), ReplyKind::Record,
                              {arg::launcher(), arg::text("id")}),
    command<&report_instance>("report_instance", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                              {arg::launcher(), arg::text("id"), arg::text("reason"), arg::text("detail")}),
    command<&open_creator_page>("open_creator_page", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                                {arg::launcher(), arg::app()}),
    command<&redeem_creator_code>("redeem_creator_code", Runs::Task, Area::Cloud, job::none(),
                                  ReplyKind::Text, {arg::launcher(), arg::text("code")}),
    command<&creator_dashboard>("creator_dashboard", Runs::Task, Area::Cloud, job::none(), ReplyKind::Record,
                                {arg::launcher()}),
    command<&shareable>("shareable", Runs::Task, Area::Cloud, job::none(), ReplyKind::List,
                        {arg::launcher(), arg::text("id")}),
    command<&publish>("publish", Runs::Task, Area::Cloud, job::by_instance(), ReplyKind::Record,
                      {arg::launcher(), arg::jobs(), arg::text("id"), arg::text_list("folders"),
                       arg::text("visibility"), arg::app()}),
    command<&push_look>("push_look", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                        {arg::launcher(), arg::text("id")}),
    command<&edit_publication>("edit_publication", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                               {arg::launcher(), arg::text("remote"), arg::any_json("changes")}),
    command<&remove_publication>("remove_publication", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                                 {arg::launcher(), arg::text("remote")}),
    command<&add_code>("add_code", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                       {arg::launcher(), arg::text("remote"), arg::any_json("options")}),
    command<&revoke_code>("revoke_code", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                          {arg::launcher(), arg::text("remote"), arg::text("code"), arg::flag("expel")}),
    command<&allow_player>("allow_player", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                           {arg::launcher(), arg::text("remote"), arg::text("name")}),
    command<&disallow_player>("disallow_player", Runs::Task, Area::Cloud, job::none(), ReplyKind::Null,
                              {arg::launcher(), arg::text("remote"), arg::text("uuid")}),
};

}  // namespace

// The view has kCommandCount entries, 70, however many rows are written in the array. A 71st row
// does not compile, while a missing one would leave a default row at the end with an empty name
// and a null invoke. Adding or removing a command therefore means changing that constant in the
// same step. Each row has room for kMaxCommandArgs arguments, and change_version already uses all
// six: launcher, jobs, id, minecraft, loader and loaderVersion. A body with a seventh parameter
// needs that limit raised first.
std::span<const CommandRow> command_table() {
  // The array converts to a span without copying a row, and the span points at storage that lasts
  // as long as the program, so a caller may keep it. Rows come in the order written, from
  // bootstrap to disallow_player. Dispatch acts on the name, runs, the arguments and invoke; area,
  // job and reply do not steer a call. Changing job::by_instance() to job::none() on play, for
  // instance, would not stop its body from using the Jobs it is given, so the column and the body
  // have to be changed together.
  return kCommands;
}

// Searches from the front and returns the first match, so names must stay unique: a second row
// with the same name would never be reached. The text in the row counts, not the name of the
// function: "import" finds the row bound to import_pack, while "import_pack" finds nothing. The
// result is a borrowed pointer that the caller must not delete and must test for null, as
// dispatch_command does before it reads runs. The name is not kept after the return, so a view of
// a temporary string is enough.
const CommandRow* find_command(std::string_view name) {
  // Both sides are string views, so the comparison covers length and content, and case, spaces and
  // prefixes matter. For "play" the 20 rows before it fail and the search stops at the 21st. For
  // "content" only the row of exactly that name matches; identify_content and content_updates do
  // not. An unknown name costs 70 comparisons, the most a lookup can take. The lambda copies the
  // view and not the characters, which is enough because the search is over before this function
  // returns.
  const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                               [name](const CommandRow& row) { return row.name == name; });
  // The end iterator means that no row matched; it points past the last row, so it must be tested
  // before the dereference. &*it gives the address of the row inside kCommands, not of a copy.
  // Task commands depend on this: dispatch_command hands the pointer to a detached thread that
  // reads the row after the dispatcher has returned. If the table became a container that grows or
  // is rebuilt, such pointers could dangle. An empty name also gives null, since no row has one.
  return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace vantorel
