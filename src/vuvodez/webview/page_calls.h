// What a web page may call through the page bridge's call channel. Any page on a listed host can post a
// call (an announcement, a forum post, a survey), so a page is the least trusted caller: it reaches the
// exports named here and nothing else. The game's own calls and the cloud peer's road are not bound by it.
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// The failure that a refused call answers to the page.
inline constexpr int kPageCallRefused = 403;
inline constexpr std::string_view kPageCallRefusedMessage = "not callable from a page";

// The module as the page names it, with or without the module root, and the function path as given.
bool page_may_call(std::string_view module, std::string_view function);

// The pages that one module opened, for the entries above that only those pages have a reason to call: any
// page on a listed host reaches every entry, so such a call counts only while one of them is open.
class OwnPages {
 public:
  // The page's close callback, wrapped so that the page counts as open until it closes. Open the page at
  // once.
  Callback opening(Callback on_close);
  // Whether one of the pages is open; if not, `cb` hears the refusal that the page road gives.
  bool admit(const Callback& cb) const;

 private:
  std::shared_ptr<int> open_ = std::make_shared<int>(0);
};

}  // namespace vuvodez
