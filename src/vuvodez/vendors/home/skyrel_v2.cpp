#include "vuvodez/vendors/home/skyrel_v2.h"

namespace vuvodez {

// TODO(home): the account-centre pages; until then no login succeeds, and no page opens.
void SkyrelV2::exec_login(Callback cb) { cb(false); }
void SkyrelV2::exec_logout(Callback cb) { cb(true, map()); }
void SkyrelV2::show_user_center() {}

}  // namespace vuvodez
