// What the PC analytics uploader lets through, and where it sends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class JfWindowsConfig final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Takes `white_event_prefix_arr`, `black_event_arr`, `white_privacy_fields` and `api_server`. What is
  // absent keeps its value.
  void init(const Value& params);
  // The same for `api_server` alone.
  void update_config(const Value& params);

  // The events that the advertising media count on: start-up, its success, install and heartbeat.
  static bool is_media_event(std::string_view event_name);
  static Value get_media_event_arr();
  static Value get_default_white_event_prefix_arr();
  // Whether the name begins with a default or an extra prefix.
  bool has_white_prefix(std::string_view event_name) const;

  const std::vector<std::string>& get_ext_white_event_prefix_arr() const { return extra_prefixes_; }
  // {type, data}
  Value get_black_event_config() const { return black_list_; }
  const std::vector<std::string>& get_white_privacy_fields() const { return privacy_fields_; }
  const std::string& get_api_server() const { return api_server_; }

  void describe(Exports& exports) override;

 private:
  std::vector<std::string> extra_prefixes_;
  Value black_list_ = map();
  std::vector<std::string> privacy_fields_;
  std::string api_server_;
};

}  // namespace vuvodez
