// Small services of the maker that hold no state worth keeping: the Q&A robot, player reports, draws,
// realtime counters and campaign centres. Each answers a player whose token it knows.
#pragma once

#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class SupportServices final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The reports that arrived, as sent.
  std::vector<Value> reports;

 private:
  void route_for_players(std::string_view path, std::function<Response(const Request&)> handler);
  Response answer_question(const Request& request);

  int conversations_ = 0;
};

}  // namespace vuvodez::sandbox
