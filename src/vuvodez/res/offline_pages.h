// `vuvodez_brisla`: offline copies of web pages.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

class OfflinePages final : public Module {
 public:
  using Module::Module;

  // TODO(res): load and check the packages first.
  void init() { use<Topics>().publish(topic::brisla::INITED); }

  // The "file://" address of the page's local copy, or the address itself.
  // TODO(res): look the page up in the packages.
  std::string get_url_from_cache(std::string_view url) { return std::string(url); }
};

}  // namespace vuvodez
