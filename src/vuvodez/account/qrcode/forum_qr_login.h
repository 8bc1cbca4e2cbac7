// The maker's forum: a game that is logged in scans the code of a forum client and logs that client in.
#pragma once

#include <optional>

#include "vuvodez/account/qrcode/qr_module.h"
#include "vuvodez/account/qrcode/qr_poll.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

// `server_api.vuvodez_bbs`. Each call is answered as base_api.h tells.
class ForumApi final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The reply has `data.surl`.
  void get_qrcode(Callback cb) const;
  // The reply has `data.status`, 0 once the forum client is logged in.
  void qrcode_query_status(const Value& uuid, Callback cb) const;
  void qrcode_login(const Value& uuid, Callback cb) const;

  // The forum's scene configuration: the reply has `directors`, a list of {scene_id, key, value}.
  void get_director_by_scene(const Value& scene_ids, Callback cb) const;
  void get_director_by_key(const Value& scene_id, const Value& keys, Callback cb) const;

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

// `qrcode.bbs`. A granted poll answers cb(true) and changes no session; real names are not checked.
class ForumQrLogin final : public QrModule {
 public:
  using QrModule::QrModule;
  void load() override;

  void get_qrcode(Callback cb) override;
  void query_status(const Value& uuid, Callback cb) override;
  void cancel_query_status() override { poll_.cancel(); }
  void scan_handler(const Value& qr_info, Callback cb) override;
  void grant_qrcode(const Value& uuid, Callback cb) override;

 private:
  QrPoll poll_{sdk()};
};

}  // namespace vuvodez
