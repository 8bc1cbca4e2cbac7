// The client of the media-log service, which speaks the envelope of the account centre.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class MediaLogProtocol final : public Module {
 public:
  static constexpr std::string_view QUERY_EVENT_SEQ = "queryEventSeq";
  // A status-200 reply without `state`.
  static constexpr int CODE_RESPONSE_INVALID = 95000999;

  using Module::Module;

  // `params` is the envelope's data. cb(true, reply data) or cb(false, code, message[, reply data]).
  void post(std::string_view api, const Value& params, Callback cb);
  // The same with a ready URL.
  void post_to(std::string_view url, std::string_view api, const Value& params, Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
