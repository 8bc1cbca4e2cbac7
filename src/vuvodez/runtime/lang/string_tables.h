// The texts that the SDK itself shows. Common texts exist in every language, cloud-play texts in Chinese
// only. Texts with "%s", "%d" or "%%" are templates for `format_text`.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "vuvodez/runtime/lang/language.h"

namespace vuvodez {

std::optional<std::string_view> find_ui_text(Language language, std::string_view key);

// Every key that has a text in at least one language.
std::vector<std::string_view> ui_text_keys();

}  // namespace vuvodez
