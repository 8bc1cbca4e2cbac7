// What a web page may call through the page bridge's call channel. Any page on a listed host can post a
// call (an announcement, a forum post, a survey), so a page is the least trusted caller: it reaches the
// exports named here and nothing else. The game's own calls and the cloud peer's road are not bound by it.
#pragma once

#include <string_view>

namespace vuvodez {

// The failure that a refused call answers to the page.
inline constexpr int kPageCallRefused = 403;
inline constexpr std::string_view kPageCallRefusedMessage = "not callable from a page";

// The module as the page names it, with or without the module root, and the function path as given.
bool page_may_call(std::string_view module, std::string_view function);

}  // namespace vuvodez
