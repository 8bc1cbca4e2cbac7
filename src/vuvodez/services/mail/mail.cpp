#include "vuvodez/services/mail/mail.h"

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "mail#vuvodez_mail";
constexpr std::string_view kPrefix = "/client_api_v2/mail";
constexpr std::string_view kMailUpdateTopic = "chat_info_mail_update_push";
constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};

std::string path_of(std::string_view api) { return concat(kPrefix, api); }

// What the push handler gets after a list pull: the reply's time and concern, and its further fields.
Value update_of(const Value& reply) {
  const Value message = map({{"now_ms", reply["now_ms"]}, {"need_concern", reply["need_concern"]}});
  if (reply["concern_info"].is_table()) {
    message.set("mails_add", list());
    message.set("mails_add_count", 0);
    message.update(reply["concern_info"]);
  }
  return message;
}

bool is_list_like(const Value& value) { return value.is_list() || (value.is_table() && value.empty()); }

void append(const Value& running, std::string_view field, const Value& later) {
  if (!later[field].is_table()) return;
  if (!running[field].is_table() || running[field].empty()) {
    running.set(field, later[field]);
    return;
  }
  for (const Value& item : later[field].items()) running[field].push(item);
}

// Milliseconds since 1970 need 64 bits; numeric texts count.
bool is_later(const Value& time, const Value& than) {
  const Value a = to_number(time), b = to_number(than);
  if (a.integer() && b.integer()) return *a.integer() > *b.integer();
  return a.is_number() && b.is_number() && a.number_or(0) > b.number_or(0);
}

// Whole numbers stay whole, unless their sum leaves 64 bits.
Value sum_of(const Value& a, const Value& b) {
  int64_t sum = 0;
  if (a.integer() && b.integer() && !__builtin_add_overflow(*a.integer(), *b.integer(), &sum)) return sum;
  return a.number_or(0) + b.number_or(0);
}

// Pages count from 1; what names no page asks for the first.
int64_t page_of(const Value& page) { return read_count_or(page, 1, std::numeric_limits<int64_t>::max(), 1); }

}  // namespace

// The requests of one batched operation, on the game's own params table.
struct Mail::Batches {
  std::string path;
  Merge merge;
  Value params;
  std::vector<Value> batches;
  size_t next = 0;
  Value result;
  Value code, message;
  Callback cb, batch_cb;
  int64_t held = 0;
};

struct Mail::OneTap {
  Value params;
  Value result;
  Callback cb, batch_cb;
  int64_t held = 0;
};

void Mail::load() { api_.emplace(sdk(), "game-adapter"); }

void Mail::init() {
  if (inited_) {
    use<Log>().debug(kTag, "mail is already initialised");
    return;
  }
  inited_ = true;
  pull_config_ = map({{"limit", 50},
                      {"sort_type", 1},
                      {"recv_push", true},
                      {"lang", use<Config>().get_config(config_key::LANG).or_else("zh-hans")}});
  Topics& topics = use<Topics>();
  // Another role, the role offline or a logout: the pages were the role's.
  use<SessionScope>().on_end(SessionScope::Bound::kRole, [this] { on_role_change(false); });
  topics.subscribe(topic::quarvel::PLAYER_ONLINE, [this] { on_role_change(true); });
  topics.subscribe(kMailUpdateTopic, [this](const Value& message) { change(message); });
}

void Mail::on_role_change(bool online) {
  pages_.clear();
  online_ = online;
  if (!online) return;
  pull(1, {});
  arm_refresh();
}

void Mail::arm_refresh() {
  if (refresh_armed_) return;
  refresh_armed_ = true;
  schedule_refresh();
}

// One chain for the whole run; it sends nothing while the role is offline.
void Mail::schedule_refresh() {
  use<Timer>().once(kRefreshInterval, [this] {
    if (online_) {
      pull(1, {});
    } else {
      use<Log>().debug(kTag, "refresh skipped: the role is offline");
    }
    schedule_refresh();
  });
}

void Mail::set_mail_pull_config(const Value& params) { pull_config_.update(params); }

void Mail::get_mails(const Value& page, Callback cb) {
  const int64_t number = page_of(page);
  const auto cached = pages_.find(number);
  if (cached != pages_.end() && cached->second["now_ms"] == last_refresh_) {
    cb(true, deep_copy(cached->second));
    return;
  }
  pull(number, std::move(cb));
}

void Mail::get_mails_from_server(const Value& page, Callback cb) { pull(page_of(page), std::move(cb)); }

void Mail::pull(int64_t page, Callback cb) {
  pull_config_.set("page", page);
  // A page of a role that has left is neither kept nor signalled; its caller hears the cut-off instead.
  const int64_t held = use<SessionScope>().hold_cut_off("get_mails", cb, SessionScope::Bound::kRole);
  api_->post(path_of("/list"), {}, pull_config_, kAsPlayer,
             [this, page, held, cb = std::move(cb)](Args answer) {
               if (!use<SessionScope>().release(held)) return;
               if (!answer[0].truthy()) {
                 cb.apply(answer);
                 return;
               }
               const Value body = answer[1];
               service_config_ = body["config"].is_table() ? body["config"] : map();
               pages_[page] = body;
               change(update_of(body));
               cb(true, deep_copy(body));
             });
}

void Mail::change(const Value& message) {
  if (is_later(message["now_ms"], last_refresh_)) {
    if (push_handler_) {
      push_handler_(message);
    } else {
      use<Log>().debug(kTag, "mail changed, but no push handler is set");
    }
  }
  last_refresh_ = message["now_ms"];
}

// Kept as the service sent it: a size beyond every id count means one request, and fits no integer.
std::optional<double> Mail::batch_size() const {
  const std::optional<double> size = to_number(service_config_["batch_size"]).number();
  if (!size || !(*size >= 1)) return std::nullopt;
  return size;
}

void Mail::set_mails_read(const Value& params, Callback cb, Callback batch_cb) {
  operate("set_mails_read", "/read", Merge::kSuccessIds, params, std::move(cb), std::move(batch_cb));
}

void Mail::fetch_attachment(const Value& params, Callback cb, Callback batch_cb) {
  operate("fetch_attachment", "/fetch_attachment", Merge::kClaims, params, std::move(cb),
          std::move(batch_cb));
}

void Mail::delete_mails(const Value& params, Callback cb, Callback batch_cb) {
  operate("delete_mails", "/delete", Merge::kSuccessIds, params, std::move(cb), std::move(batch_cb));
}

void Mail::operate(std::string_view name, std::string_view path, Merge merge, const Value& params,
                   Callback cb, Callback batch_cb) {
  const Value ids = params["mail_ids"];
  const std::optional<double> size = batch_size();
  if (!ids.is_table() || !size || static_cast<double>(ids.size()) <= *size) {
    api_->post(path_of(path), {}, params, kAsPlayer, [this, cb, batch_cb](Args answer) {
      if (answer[0].truthy()) pages_.clear();
      cb.apply(answer);
      batch_cb.apply(answer);
    });
    return;
  }
  interrupted_ = false;
  const auto batches =
      std::make_shared<Batches>(Batches{std::string(path), merge, params, {}, 0, {}, {}, {}, cb, batch_cb});
  const auto per_batch = static_cast<size_t>(*size);  // Below the id count, so it fits.
  Value batch = list();
  for (const Value& id : ids.items()) {
    batch.push(id);
    if (batch.size() == per_batch) {
      batches->batches.push_back(batch);
      batch = list();
    }
  }
  if (!batch.empty()) batches->batches.push_back(batch);
  // The ids are the role's mails: no batch of them goes out under the next role's token.
  batches->held = use<SessionScope>().hold_cut_off(name, batches->cb, SessionScope::Bound::kRole);
  send_batch(batches);
}

void Mail::send_batch(std::shared_ptr<Batches> batches) {
  if (batches->next == batches->batches.size() || interrupted_) {
    if (!use<SessionScope>().release(batches->held)) return;
    if (batches->result.is_nil()) {
      batches->cb(false, batches->code, batches->message);
    } else {
      batches->cb(true, batches->result);
    }
    return;
  }
  batches->params.set("mail_ids", batches->batches[batches->next++]);
  api_->post(path_of(batches->path), {}, batches->params, kAsPlayer, [this, batches](Args answer) {
    if (!use<SessionScope>().holds(batches->held)) return;
    batches->batch_cb.apply(answer);
    if (!answer[0].truthy()) {
      batches->code = answer[1];
      batches->message = answer[2];
    } else {
      pages_.clear();
      const Value body = answer[1];
      if (batches->result.is_nil()) {
        batches->result = body;
      } else if (batches->merge == Merge::kSuccessIds) {
        append(batches->result, "succ_ids", body);
      } else {
        append(batches->result, "succ_list", body);
        append(batches->result, "fail_list", body);
      }
    }
    send_batch(batches);
  });
}

void Mail::operate_all(const Value& params, Callback cb, Callback batch_cb) {
  interrupted_ = false;
  const Value given = params.is_table() ? params : map();
  given.erase("action");
  auto loop = std::make_shared<OneTap>(OneTap{given, {}, std::move(cb), std::move(batch_cb)});
  // The loop goes on for the role that started it only.
  loop->held = use<SessionScope>().hold_cut_off("operate_all", loop->cb, SessionScope::Bound::kRole);
  send_one_tap(loop);
}

void Mail::send_one_tap(std::shared_ptr<OneTap> loop) {
  loop->params.set("batch_request", true);
  api_->post(path_of("/operate_all"), {}, loop->params, kAsPlayer, [this, loop](Args answer) {
    SessionScope& scope = use<SessionScope>();
    if (!scope.holds(loop->held)) return;
    if (answer[0].truthy() && answer[1]["changed"].is_true()) pages_.clear();
    loop->batch_cb.apply(answer);
    if (!answer[0].truthy()) {
      scope.release(loop->held);
      loop->cb.apply(answer);
      return;
    }
    const Value body = answer[1];
    if (loop->result.is_nil()) {
      loop->result = body;
    } else {
      merge_one_tap(loop->result, body);
    }
    if (body["has_more"].is_true() && !interrupted_) {
      loop->params.set("action", "continue");
      send_one_tap(loop);
      return;
    }
    scope.release(loop->held);
    loop->cb(true, loop->result);
  });
}

void Mail::merge_one_tap(const Value& running, const Value& later) {
  running.set("changed", running["changed"].is_true() || later["changed"].is_true());
  running.set("has_more", running["has_more"].is_true() && later["has_more"].is_true());
  if (!running["result"].is_table()) {
    running.set("result", later["result"]);
    return;
  }
  const Value result = running["result"];
  for (const Value::Entry& entry : later["result"].entries()) {
    const Value mine = result.get(entry.key);
    if (mine.is_nil()) {
      result.put(entry.key, entry.value);
    } else if (mine.is_number() && entry.value.is_number()) {
      result.put(entry.key, sum_of(mine, entry.value));
    } else if (is_list_like(mine) && is_list_like(entry.value)) {
      if (mine.empty()) {
        result.put(entry.key, entry.value);
      } else {
        for (const Value& item : entry.value.items()) mine.push(item);
      }
    } else {
      use<Log>().debug(kTag, "error merge table data");
    }
  }
}

void Mail::describe(Exports& exports) {
  exports.function("init", &Mail::init);
  exports.function("set_mail_pull_config", &Mail::set_mail_pull_config);
  exports.function("get_mails", &Mail::get_mails);
  exports.function("get_mails_from_server", &Mail::get_mails_from_server);
  exports.function("set_mails_read", &Mail::set_mails_read);
  exports.function("fetch_attachment", &Mail::fetch_attachment);
  exports.function("delete_mails", &Mail::delete_mails);
  exports.function("operate_all", &Mail::operate_all);
  exports.function("clean_cache", &Mail::clean_cache);
  exports.function("set_mail_push_handlers", &Mail::set_mail_push_handlers);
  exports.function("interrupt", &Mail::interrupt);
}

}  // namespace vuvodez
