// What a web page may call through the page bridge's call channel. Any page on a listed host can post a
// call (an announcement, a forum post, a survey), so a page is the least trusted caller: it reaches the
// exports named here and nothing else. The game's own calls and the cloud peer's road are not bound by it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Sdk;

// The failure that a refused call answers to the page.
inline constexpr int kPageCallRefused = 403;
inline constexpr std::string_view kPageCallRefusedMessage = "not callable from a page";

// The module as the page names it, with or without the module root, and the function path as given.
bool page_may_call(std::string_view module, std::string_view function);

// The pages that one module opened, for the entries above that only those pages have a reason to call: any
// page on a listed host reaches every entry, so such a call counts only when the host names one of these
// pages, still open, as its sender.
class OwnPages {
 public:
  explicit OwnPages(Sdk& sdk);

  // Names the page in its options (by a `closeEventData` of its own, unless they have one) and gives its
  // close callback wrapped, so that its calls count from now until it closes. Open the page at once, with
  // these options. A page that the queue drops unshown never speaks, and holds nothing open; when no other
  // of these pages is open then, `on_dropped` runs at the next tick in place of its close callback, so that
  // what waits on the page can end.
  Callback opening(const Value& options, Callback on_close, Callback on_dropped = {});
  // Whether a page call that runs now comes from one of these pages, and any other call (the game's, the
  // SDK's own) runs while one of them is open; if not, `cb` hears the refusal that the page road gives.
  bool admit(const Callback& cb) const;

 private:
  Sdk& sdk_;
  // The names of the pages that are open or waiting to show.
  std::shared_ptr<std::vector<std::string>> open_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace vuvodez
