// `vuvodez_qabot`: the client of the question-and-answer robot for player support. It carries the robot's
// conversation id from one question to the next; the game draws the conversation.
//
// The "/chat" requests answer cb(true, body), or the server-API base's failure, or
// cb(false, 75002001, "Nuvesk错误") when the robot engine behind the service failed.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class QaBot final : public Module {
 public:
  static constexpr int kRobotErrorCode = 75002001;

  using Module::Module;
  void load() override;

  void init() {}

  // params {content, input_type: "text" (the default) or "voice"}. A reply's session id is kept.
  void ask_question(const Value& params, Callback cb);
  // params {content, knowledge_id}: one of the questions that the robot recommended.
  void ask_recommend_question(const Value& params, Callback cb);
  // params {hyper_link_id, from_page, from_id}: a label inside an answer.
  void hyper_link(const Value& params, Callback cb);
  // params {msg_id, satisfy, chat_uid}. cb(true, "success"), cb(false, reply text) or
  // cb(false, status, "http error").
  void comment(const Value& params, Callback cb);
  // params {group}: the popular questions. The robot's state is not looked at.
  void popular(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  enum class Conversation { kFollow, kKeep };

  void chat(const Value& query, Conversation conversation, Callback cb);
  std::string language();

  std::optional<ServerApi> api_;
  Value session_id_;
};

}  // namespace vuvodez
