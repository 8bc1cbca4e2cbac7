// One exchange with the configuration centre: the request, the fall-over between base URLs, and the reply's
// state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

struct ConfigRequest {
  std::vector<std::string> names;
  Value update_type;
  Value product_code;  // Unless it is a text, the configured product.
  bool updates_cache = true;
};

class ConfigQuery final : public Module {
 public:
  static constexpr std::string_view kService = "api.config.query";

  using Module::Module;

  // cb(true, the reply's records that name a namespace, each given its `product_code`) or cb(false, code,
  // message[, data]). The cache is only read.
  void send(const ConfigRequest& request, Callback cb);

  // The override, else the environment of the initialisation chain.
  Value env();

  Value env_override;
  Value url_base_override;
  Value prioritized_base_urls;

 private:
  struct Exchange;

  Value default_base_url();
  std::vector<std::string> urls(const Value& default_base) const;
  Value headers();
  Value body(const ConfigRequest& request, std::string_view product);
  int64_t next_id();
  void post(const std::shared_ptr<const Exchange>& exchange, size_t url_index);

  std::optional<int64_t> last_id_;
};

}  // namespace vuvodez
