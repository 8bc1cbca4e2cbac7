// The client of the maker's ad server, which knows the ads that a player may see, keeps an order for every
// view and grants the reward of a finished one. Every request carries the player token.
#pragma once

#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Sdk;

class AdServer {
 public:
  // A finish notification is tried this often before the view counts as failed.
  static constexpr int MAX_NOFITY_RETRY = 3;
  // The code of a view whose finish could not be reported.
  static constexpr int kNotifyFailed = 10200;

  explicit AdServer(Sdk& sdk) : sdk_(sdk) {}

  // cb(true, list) on HTTP 200, whatever the body's code; cb(false, {}) otherwise. `on_failure(status)` hears
  // the status of a failure.
  void query_list(Callback cb, Callback on_failure = {}) const;
  // callback(code, record): the reply's code 0 or 200 with its `data`, else a refusal's code (-1 when it has
  // none), or the HTTP failure's status (-1 for 0 and 200), with {}.
  void createOrder(const Value& ad_id, Callback callback) const;
  void getAdService(const Value& ad_id, Callback callback) const;
  // The older road: (200, `data`) for HTTP 200 unless the body's `code` refuses, else as `create_order`.
  void createOrderByStatus(const Value& ad_id, Callback callback) const;
  // Settles the order that a watched video reports in `body.data`: callback(true, body) once it is settled or
  // when there is none to settle, callback(false, 10200, {err_code, err_msg}) after the last failed attempt.
  void notifyFinish(const Value& body, int attempt, Callback callback) const;

 private:
  // on_reply(status, body): the body is a map, empty when the reply had none.
  void post(std::string_view request, const Value& body, Callback on_reply) const;
  void request_record(std::string_view request, const Value& ad_id, Callback callback) const;

  Sdk& sdk_;
};

}  // namespace vuvodez
