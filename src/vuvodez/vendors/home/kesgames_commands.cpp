#include "vuvodez/vendors/home/kesgames_commands.h"

namespace vuvodez {

// TODO(home): the commands through the channel SDK; until then nothing answers.
Value KesgamesCommands::ask(std::string_view) { return {}; }
void KesgamesCommands::tell(std::string_view, const Value&) {}
void KesgamesCommands::request(std::string_view, const Value&, const Callback& cb) { cb(false); }
void KesgamesCommands::game_event(const Value&, const Value&) {}
void KesgamesCommands::add_local_notification(const Value&, const Value&, const Value&, const Value&,
                                              const Value&) {}
void KesgamesCommands::kes_auth(const Value&, Callback cb) { cb(false); }
void KesgamesCommands::read_apk_channel_extra_info(const Value&, Callback cb) { cb(false); }
void KesgamesCommands::describe(Exports&) {}

}  // namespace vuvodez
