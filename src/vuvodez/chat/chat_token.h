// The chat token that a V2 login presents, and the login version that the connection follows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ServerApi;

// `vuvodez_chat_token_util`: the one chat token record of the process, shared by role and account chat.
class ChatTokenUtil final : public Module {
 public:
  static constexpr std::string_view LOGIN_V1 = "login_v1";
  static constexpr std::string_view LOGIN_V2 = "login_v2";

  using Module::Module;

  void update_token_data(const Value& record);
  void reset_token_data();
  // `chat_token`, or nil.
  Value get_chat_token() const;
  // The `key` of `chat_token_info`, or nil.
  Value get_chat_token_info_key() const;
  // The `expire_time` of `chat_token_info`, or 0.
  int64_t get_chat_token_expire_time() const;
  // The expiry minus 1 s is later than the SDK clock.
  bool is_chat_token_valid() const;

  // The version of the current connection; the data pack's `init` writes it.
  std::string curr_login_version{LOGIN_V1};

  void describe(Exports& exports) override;

 private:
  Value record_ = map();
};

// `vuvodez_chat_api`: the chat web service.
class ChatApi final : public Module {
 public:
  explicit ChatApi(Sdk& sdk);
  ~ChatApi() override;
  void load() override;

  // cb(true, chat token record) or cb(false, code, message[, body]), once; at most 3 s.
  void get_chat_token(Callback cb);

  void describe(Exports& exports) override;

 private:
  std::unique_ptr<ServerApi> api_;
};

}  // namespace vuvodez
