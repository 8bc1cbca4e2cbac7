#include "vuvodez/vendors/home/kesgames_pages.h"

namespace vuvodez {

// TODO(home): the platform's pages; until then none can open.
bool KesgamesPages::has_user_center() { return false; }
void KesgamesPages::open_user_center(const Value&) {}
void KesgamesPages::open_custom_service(const Value&) {}
void KesgamesPages::offer_custom_service(const Value&, Callback cb) { cb(false); }
void KesgamesPages::set_ov_guest_bind_state() {}
void KesgamesPages::describe(Exports&) {}

}  // namespace vuvodez
