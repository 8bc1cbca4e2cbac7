#include "vuvodez/vendors/carrier/kes_datapkg.h"

#include "vuvodez/runtime/constants.h"

namespace vuvodez {

void KesDataPkg::login(const Value&, Callback cb) {
  cb(false, SKYREL_V2_ERROR_CODES::CODE_LOGIN_NOT_SUPPORT, "Not Support");
}

}  // namespace vuvodez
