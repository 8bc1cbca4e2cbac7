// The profile service: profiles, page log-in tokens, speech recognition and device scores.
#pragma once

#include <functional>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class ProfileService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The account's live record, made at first use.
  Value profile(std::string_view uid);

  // What every device is told: {cpu, gpu}.
  Value device_score;

  // The sensitive-word list that the service hands out now, and the words of each list by id.
  Value word_list_id = "swl-1";
  Value word_lists = map({{"swl-1", "fool\nidiot\n"}});

 private:
  using ProfileRoute = std::function<Value(const Value& profile, const Request&)>;

  void route(std::string_view path, ProfileRoute reply);
  Value list_profiles(const Value& ids) const;
  // "Recognises" a recording by reading its bytes as the text.
  Response recognise(const Request& request);

  Value profiles_ = map();
  int issued_ = 0;
};

}  // namespace vuvodez::sandbox
