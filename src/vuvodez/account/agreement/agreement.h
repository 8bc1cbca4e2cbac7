// `agreement.vuvodez_agreement`: takes over a login that the gateway refused because the user agreement is
// not signed, and shows the agreement on the game's request. Either page first closes whatever is showing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Agreement final : public Module {
 public:
  static constexpr int ERR_CODE_REJECT_FOR_AGREEMENT = 421;

  using Module::Module;

  // True when it takes the refusal over; cb(whether a signature was recorded) follows exactly once. One
  // refusal is pending at a time: a later one takes its place and fails it.
  bool handle_login_reject_error(int64_t status, const Value& mivo_token, Callback cb);
  // The view-only page, with `params` added to its query.
  void show_agreement(const Value& screen_orientation = {}, const Value& params = {});

  void describe(Exports& exports) override;

 private:
  struct Refusal {
    Value token;
    Callback cb;
  };
  struct PageRequest {
    bool is_for_signing = false;
    Value screen_orientation = {};
    std::string extra_query = {};
  };
  struct AgreementResult {
    Value result = false;
    Value url_version = 0;
  };

  void show(PageRequest request);
  void open_when_free();
  std::string address_of(const PageRequest& request) const;
  bool awaits_signing_page() const { return waiting_ && waiting_->is_for_signing; }
  void on_message(const Value& args);
  void on_signing_page_closed();
  void record_signature(const Refusal& refusal, const Value& version);
  void count(std::string_view action, const Value& type, const Value& result) const;

  std::optional<Refusal> pending_;
  std::optional<AgreementResult> answer_;
  std::optional<PageRequest> waiting_;  // For another page to go away.
  Generation openings_;
};

}  // namespace vuvodez
