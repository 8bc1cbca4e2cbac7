// The forum's passport: QR codes that a forum client shows and a logged-in game grants, and the scene
// configuration entries ("directors") that the forum offers other features.
#pragma once

#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class ForumService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The product code that the forum's QR addresses carry.
  std::string product = "demo";
  // Entries {scene_id, key, value}.
  Value directors = list();

 private:
  Response query_status(const Value& request) const;
  Response log_in(const Request& request);
  Response directors_where(const Value& scene_ids, const Value& keys) const;

  // From a uuid to whether a game has logged the forum client in.
  Value codes_ = map();
};

}  // namespace vuvodez::sandbox
