// `vuvodez_js_bridge`: serves the messages of pages by their channel: sharing, statistics, a screenshot, a
// call of a module function, and the cloud-play panel. An answer is JSON text under the page's own callback
// id. A message that names nothing known gets none, but for a call: one that the page table (page_calls.h)
// does not list is answered with its refusal, and nothing runs.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class PageBridge final : public Module {
 public:
  using Module::Module;

  // Starts listening to pages; later calls do nothing.
  void init();
  // The page whose call runs now, by the `closeEventData` that the host names as its sender: nil outside a
  // page's call, and an empty text for a page that the host does not name (an older host).
  const Value& calling_page() const { return calling_page_; }

  void describe(Exports& exports) override;

 private:
  void dispatch(const Value& message);
  void share(const Value& args, const Value& cbid);
  void record_statistic(const Value& args);
  void capture(const Value& args, const Value& cbid);
  void call_function(const Value& args, const Value& cbid, const Value& sender);
  void serve_cloud_panel(const Value& args, const Value& cbid);
  void answer(const Value& cbid, const Value& record);

  bool is_listening_ = false;
  Value calling_page_;
};

}  // namespace vuvodez
