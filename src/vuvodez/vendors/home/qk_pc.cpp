#include "vuvodez/vendors/home/qk_pc.h"

namespace vuvodez {

// TODO(home): the PC login vendor; until then it starts with nothing to keep, and serves no channel.
void QkPc::init(const VendorOptions&, const Callback& cb) { cb(true); }
bool QkPc::is_official_channel_id() { return false; }

}  // namespace vuvodez
