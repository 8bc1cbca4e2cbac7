#include "vuvodez/vendors/attribution/purchase_messages.h"

#include <utility>

#include "vuvodez/chat/role_chat.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "oversea_applog";
constexpr std::string_view kSessionPrefix = "system_quarvel:";
constexpr int kHistoryLength = 20;
constexpr int kUnread = 0;

}  // namespace

PurchaseMessages::PurchaseMessages(Sdk& sdk, Callback on_purchase)
    : sdk_(sdk),
      on_purchase_(std::move(on_purchase)),
      on_chat_login_([this] { read_history(); }),
      on_pushed_([this](const Value& messages) {
        for (const Value& message : messages.items()) examine(message);
      }) {}

void PurchaseMessages::subscribe() {
  sdk_.use<RoleChat>();
  sdk_.use<Topics>().subscribe(topic::chat::ON_LOGIN, on_chat_login_);
  sdk_.use<Topics>().subscribe(topic::chat::INFO_QUARVEL_MSG, on_pushed_);
}

void PurchaseMessages::unsubscribe() {
  sdk_.use<Topics>().unsubscribe(topic::chat::ON_LOGIN, on_chat_login_);
  sdk_.use<Topics>().unsubscribe(topic::chat::INFO_QUARVEL_MSG, on_pushed_);
}

void PurchaseMessages::read_history() {
  const Value player_id = sdk_.use<Session>().PLAYER_INFO.get("player_id");
  if (!player_id.truthy()) return;
  sdk_.use<RoleChat>().get_msg(concat(kSessionPrefix, player_id), map({{"max_msg_count", kHistoryLength}}),
                               [this](bool succ, const Value& messages) {
                                 if (!succ) return;
                                 for (size_t i = messages.size(); i > 0; --i) examine(messages.at(i - 1));
                               });
}

void PurchaseMessages::examine(const Value& message) {
  if (message["reader_status"].or_else(kUnread) != kUnread) return;
  const Value purchase = message["content"]["data"];
  if (!purchase["order_uuid"].truthy()) return;

  on_purchase_(purchase["order_uuid"], purchase["product_info"]);
  sdk_.use<RoleChat>().set_msg_received_with_ts(message["session_id"], message["ts"], [this](bool succ) {
    sdk_.use<Log>().debug(kTag, "purchase message marked as received: ", succ);
  });
}

}  // namespace vuvodez
