// `demand_res_manager`: the on-demand-resource tags as the rest of the SDK asks for them: request, priority,
// pause, resume, cancel, access and end of access, and availability, each with its statistic, with the state
// of each tag and the speed meter kept up to date.
#pragma once

#include <map>
#include <string>

#include "vuvodez/cloud_game/listener_list.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class DemandResManager final : public Module {
 public:
  using Module::Module;

  // Hears the vendor's loaded, progress and error reports; a second call adds nothing.
  void init();
  // cb(tag) when the tag has loaded; a later request of the tag replaces it. A non-zero size joins the
  // speed meter.
  void request_res(const Value& tag, const Value& size, Callback cb);
  void set_load_priority(const Value& tag, const Value& priority);
  // (tag, progress), each observer once.
  void register_progress_observer(const Callback& observer) { observers_.add(observer); }
  // (tag, code, message), each handler once.
  void register_error_handler(const Callback& handler) { error_handlers_.add(handler); }
  // (bytes per second); the one listener of the speed meter.
  void register_download_speed_changed(Callback listener);
  // cb(available).
  void check_res_available(const Value& tags, Callback cb);
  // cb(true) or cb(false, {code, msg}).
  void access_res(const Value& tag, Callback cb);
  void end_access_res(const Value& tag);
  void pause_download(const Value& tag);
  void resume_download(const Value& tag);
  void cancel_download(const Value& tag);
  void test_check_res(const Value& file, const Value& type);

  void describe(Exports& exports) override;

 private:
  void on_loaded(const Value& tag);
  void on_progress(const Value& tag, const Value& progress, const Value& timestamp);
  void on_error(const Value& tag, const Value& code, const Value& message);

  Callback loaded_cb_, progress_cb_, error_cb_;
  ListenerList observers_;
  ListenerList error_handlers_;
  std::map<std::string, Callback, std::less<>> success_handlers_;
};

}  // namespace vuvodez
