#include "vuvodez/vendors/push/firebase_contacts.h"

#include <vector>

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/vendors/push/firebase.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kContactsKey = "ACCOUNT_FE_desensitization_account_info";

bool is_given(const Value& field) { return field.has_text() || field.is_number(); }

// The current account's entries of that kind; none unless the switch is on.
std::vector<Value> entries_to_report(Sdk& sdk, std::string_view kind, std::string_view switch_name) {
  if (!sdk.use<ConfigCenter>().record(NAMESPACE::USERCENTER_OVERSEA)["config"][switch_name].is_true())
    return {};
  const Value contacts = json::decode_if_text(unrecoverable_key_store(sdk).get(kContactsKey));
  const Value mivo_id = sdk.use<UserCenter>().user_info()["mivoId"];
  std::vector<Value> entries;
  for (const Value& entry : contacts[kind].items()) {
    if (is_given(mivo_id) && entry["id"] == mivo_id && is_given(entry["value"])) entries.push_back(entry);
  }
  return entries;
}

}  // namespace

void report_firebase_contacts(Sdk& sdk) {
  Zuvoze& bridge = sdk.use<Zuvoze>();
  for (const Value& mail : entries_to_report(sdk, "email", "commit_email_firebase")) {
    bridge.cast(Firebase::CHANNEL, "CAST_COMMIT_EMAIL_INFO", map({{"mail", mail["value"]}}));
  }
  for (const Value& phone : entries_to_report(sdk, "phone", "commit_phone_firebase")) {
    if (!is_given(phone["mobileAreaCode"])) continue;
    bridge.cast(Firebase::CHANNEL, "CAST_COMMIT_PHONE_INFO",
                map({{"phone", concat('+', phone["mobileAreaCode"], phone["value"])}}));
  }
}

}  // namespace vuvodez
