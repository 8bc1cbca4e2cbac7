// `vuvodez_mail`: the current role's mail on the game-adapter service. Pages of the list are kept while the
// mailbox has not changed, and the game's push handler hears of each change: from the mail-update push of the
// role's chat, or from the change time that every list reply carries.
//
// Callbacks are the server-API base's: cb(true, body), cb(false, code, message, body) or
// cb(false, status, "HTTP error"). batch_cb hears every single request of a batched operation.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class Mail final : public Module {
 public:
  static constexpr Seconds kRefreshInterval{600};

  using Module::Module;
  void load() override;

  // Once: the pull configuration takes its defaults, and the role's comings and goings are followed.
  void init();
  // Copies every field into the pull configuration, which every list request sends.
  void set_mail_pull_config(const Value& params);
  // From the kept pages while the page is current, else from the service. Page 1 when none is given.
  void get_mails(const Value& page, Callback cb);
  void get_mails_from_server(const Value& page, Callback cb);
  // params {mail_ids, ...}; more ids than the service's batch size go in several requests, one after another.
  void set_mails_read(const Value& params, Callback cb, Callback batch_cb);
  // params {mail_ids, delete}.
  void fetch_attachment(const Value& params, Callback cb, Callback batch_cb);
  void delete_mails(const Value& params, Callback cb, Callback batch_cb);
  // params {operation: "fetch_attachment", "fetch_and_delete", "delete_fetched" or "read", ...}, page by
  // page.
  void operate_all(const Value& params, Callback cb, Callback batch_cb);
  void clean_cache() { pages_.clear(); }
  void set_mail_push_handlers(Callback handler) { push_handler_ = std::move(handler); }
  // Stops a running batched operation or one-tap loop before its next request.
  void interrupt() { interrupted_ = true; }

  void describe(Exports& exports) override;

 private:
  enum class Merge { kSuccessIds, kClaims };
  struct Batches;
  struct OneTap;

  void pull(int64_t page, Callback cb);
  void change(const Value& message);
  void on_role_change(bool online);
  void arm_refresh();
  void schedule_refresh();
  void operate(std::string_view name, std::string_view path, Merge merge, const Value& params, Callback cb,
               Callback batch_cb);
  void send_batch(std::shared_ptr<Batches> batches);
  void send_one_tap(std::shared_ptr<OneTap> loop);
  void merge_one_tap(const Value& running, const Value& later);
  std::optional<double> batch_size() const;

  std::optional<ServerApi> api_;
  Value pull_config_ = map();
  std::map<int64_t, Value> pages_;
  Value last_refresh_ = 0;
  Value service_config_ = map();
  Callback push_handler_;
  bool inited_ = false;
  bool refresh_armed_ = false;
  bool online_ = false;
  bool interrupted_ = false;
};

}  // namespace vuvodez
