// `age_mark.age_mark`: the game's age rating for the home market, and the page that explains it. In an
// overseas build both operations fail.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class AgeMark final : public Module {
 public:
  using Module::Module;

  // Has the rating fetched once the gateway is initialised. Runs once.
  void init();
  void set_base_url(std::string url) { base_url_ = std::move(url); }

  // cb(true, a copy of the service's data) or cb(false, code, message). The last data is kept, and answers
  // unless `opts.ignoreCache` is true; the other options go into the request. Callers within 3 s of a fetch's
  // start share it, and ask for themselves when they have waited 3 s.
  void get_age_mark(const Value& opts = {}, Callback cb = {});
  // cb(true) once the page is opened, or cb(false, code, message).
  void open_age_mark_page(Callback cb = {});

  void describe(Exports& exports) override;

 private:
  void preload();
  void join_fetch(const Value& opts, Callback cb);
  void fetch(const Value& opts, Callback cb);
  void finish_fetch(const Callback& cb, Args results);
  Value page_address() const { return cached_["ageInfo"]["ageInfoH5"]; }
  void open_page(const Callback& cb);

  std::optional<std::string> base_url_;
  Value cached_;
  std::optional<int64_t> fetch_started_;  // On the wall clock.
  std::map<int64_t, Callback> waiters_;
  int64_t waiters_joined_ = 0;
  bool is_inited_ = false;
};

}  // namespace vuvodez
