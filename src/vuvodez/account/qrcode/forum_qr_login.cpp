#include "vuvodez/account/qrcode/forum_qr_login.h"

#include <utility>

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

constexpr int kLoggedIn = 0;

}  // namespace

void ForumApi::load() { api_.emplace(sdk(), "bbs"); }

void ForumApi::get_qrcode(Callback cb) const {
  api_->post("/api/passport/qrcode/acquire", {}, {}, {}, std::move(cb));
}

void ForumApi::qrcode_query_status(const Value& uuid, Callback cb) const {
  api_->post("/api/passport/qrcode/query_status", {}, map({{"u", uuid}}), {}, std::move(cb));
}

void ForumApi::qrcode_login(const Value& uuid, Callback cb) const {
  api_->post("/api/passport/qrcode/login", {}, map({{"u", uuid}}), {.use_mivo_token = true}, std::move(cb));
}

void ForumApi::get_director_by_scene(const Value& scene_ids, Callback cb) const {
  api_->post("/api/outer_director/get_director_by_scene", {}, map({{"scene_ids", scene_ids}}),
             {.use_tiklo_token = true}, std::move(cb));
}

void ForumApi::get_director_by_key(const Value& scene_id, const Value& keys, Callback cb) const {
  api_->post("/api/outer_director/get_director_by_key", {}, map({{"scene_id", scene_id}, {"keys", keys}}),
             {.use_tiklo_token = true}, std::move(cb));
}

void ForumApi::describe(Exports& exports) {
  exports.function("get_qrcode", &ForumApi::get_qrcode);
  exports.function("qrcode_query_status", &ForumApi::qrcode_query_status);
  exports.function("qrcode_login", &ForumApi::qrcode_login);
  exports.function("get_director_by_scene", &ForumApi::get_director_by_scene);
  exports.function("get_director_by_key", &ForumApi::get_director_by_key);
}

void ForumQrLogin::load() { use<ForumApi>(); }

void ForumQrLogin::get_qrcode(Callback cb) { use<ForumApi>().get_qrcode(answering_url(std::move(cb))); }

void ForumQrLogin::query_status(const Value& uuid, Callback cb) {
  poll_.start({
      .ask = [this, uuid](Callback on_reply) { use<ForumApi>().qrcode_query_status(uuid, on_reply); },
      .is_granted = [](const Value& reply) { return reply["data"]["status"] == kLoggedIn; },
      .on_granted = [cb](const Value&) { cb(true); },
      .on_failure = cb,
  });
}

void ForumQrLogin::scan_handler(const Value& qr_info, Callback cb) {
  const Value uuid = qr_info["uuid"];
  use<ForumApi>().qrcode_query_status(uuid, answering_scan(uuid, qr_info["type"], std::move(cb)));
}

void ForumQrLogin::grant_qrcode(const Value& uuid, Callback cb) {
  use<ForumApi>().qrcode_login(uuid, std::move(cb));
}

}  // namespace vuvodez
