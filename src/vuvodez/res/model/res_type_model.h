// The abstract base of every resource model: one instance per resource, as the factory hands them out.
// Operations a model leaves out raise the Error "<operation> not implements", except the progress listeners
// and `update_using_res_version`, which accept the call silently.
#pragma once

#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/value.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_keys.h"

namespace vuvodez {

class MivoResTypeModel : public MivoResModelBase {
 public:
  using MivoResModelBase::MivoResModelBase;

  // cb(true, file_list, res_update_info, local_res_state_info) or cb(false, code, message).
  virtual void prepare_res_list_for_download(std::string_view res_tag_name, Callback cb);
  // cb(true, update record) or cb(false, code, message).
  virtual void check_res_update(Callback cb, const Value& update_info);
  virtual void check_local_res_state(std::string_view res_tag_name, Callback cb);
  // The state map keyed by INFO_TYPE_KEY.
  virtual Value get_res_state(const Value& info_flags = {});
  // The live download progress record of the state map (its TYPE_DOWNLOAD_PROGRESS_INFO), which cloud play
  // reads with every report and dialog: a model that keeps the record answers it without building the map.
  // The reference lives until the next call.
  virtual const Value& download_progress_info() {
    progress_info_ = get_res_state()[INFO_TYPE_KEY::TYPE_DOWNLOAD_PROGRESS_INFO];
    return progress_info_;
  }
  // The same answer, without the virtual call while the model has said that it answers a record it keeps, as
  // that record stands, and does nothing else while a table it watches is unchanged.
  const Value& live_download_progress_info() {
    if (kept_progress_ && kept_while_->unchanged(*kept_watched_)) return *kept_progress_;
    return asked_download_progress_info();
  }
  // The directory of the usable resource, or nil.
  virtual Value get_res_location();
  virtual void register_res_state_listener(Callback listener);
  virtual void unregister_res_state_listener(Callback listener);
  virtual void register_progress_listener(Callback listener) {}
  virtual void unregister_progress_listener(Callback listener) {}
  virtual void remove_res();
  virtual void start_download();
  // cb(succ).
  virtual void pause_download(Callback cb);
  virtual void resume_download();
  virtual bool is_download_paused();
  virtual void set_download_speed(const Value& speed);
  virtual void update_using_res_version(const Value& res_version, const Value& ext) {}

 protected:
  // From now on `download_progress_info` answers `record` and does no other work whenever `stamp` holds
  // `watched` unchanged. All three are members of the model.
  void answer_kept_progress(const Value& record, const TableStamp& stamp, const Value& watched) {
    kept_progress_ = &record;
    kept_while_ = &stamp;
    kept_watched_ = &watched;
  }

 private:
  // Out of line, so that the test above is all that its readers take in.
  [[gnu::noinline]] const Value& asked_download_progress_info() { return download_progress_info(); }

  const Value* kept_progress_ = nullptr;
  const TableStamp* kept_while_ = nullptr;
  const Value* kept_watched_ = nullptr;
  Value progress_info_;  // What the default `download_progress_info` last took from the state map.
};

}  // namespace vuvodez
