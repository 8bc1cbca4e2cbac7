#include "vuvodez/account/qrcode/qr_module.h"

#include <utility>

#include "vuvodez/core/exports.h"

namespace vuvodez {

Value QrModule::operations() {
  return map({
      {"get_qrcode", Callback::strict([this](Callback cb) { get_qrcode(std::move(cb)); })},
      {"query_status",
       Callback::strict([this](const Value& uuid, Callback cb) { query_status(uuid, std::move(cb)); })},
      {"cancel_query_status", Callback([this] { cancel_query_status(); })},
      {"scan_handler",
       Callback::strict([this](const Value& info, Callback cb) { scan_handler(info, std::move(cb)); })},
      {"grant_qrcode",
       Callback::strict([this](const Value& uuid, Callback cb) { grant_qrcode(uuid, std::move(cb)); })},
  });
}

void QrModule::describe(Exports& exports) {
  for (const Value::Entry& entry : operations().entries()) {
    exports.function(entry.key.text(), entry.value.callback());
  }
}

Callback answering_url(Callback cb) {
  return [cb = std::move(cb)](Args results) {
    results[0].truthy() ? cb(true, results[1]["data"]["surl"]) : cb.apply(results);
  };
}

Callback answering_scan(const Value& uuid, const Value& kind, Callback cb) {
  return [uuid, kind, cb = std::move(cb)](Args results) {
    results[0].truthy() ? cb(true, uuid, kind, results[1]) : cb.apply(results);
  };
}

}  // namespace vuvodez
