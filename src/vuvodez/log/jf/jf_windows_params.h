// Completes a PC's events into analytics records, and keeps the role that its heartbeat names.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class JfWindowsParams final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Takes `player_id`, `player_name`, `server_id` and `server_name`; an absent one becomes "".
  void update_role_info(const Value& params);
  // Writes the role into the event's `params`.
  void fill_role_info_params(const Value& event) const;

  // cb(the completed record of {event_name, params}), at once or when Stat has awaited the user agent.
  void fill_params(const Value& event, Callback cb);
  // Names the source, and adds the device details to a start-up or install record.
  void fill_event_log(const Value& record);
  // Writes the device details into `envInfo.devInfo`.
  void fill_ext_base_params(const Value& record);

  // Every field passes while the privacy white list is empty.
  bool is_field_in_white_list(std::string_view field) const;

  // Each is "" when the white list refuses its field.
  Value get_brand();
  Value get_model();
  Value get_os_version();
  Value get_cpu_model();
  Value get_memory();
  Value get_country();
  // "width*height"; "" when either is unknown.
  std::string get_res();

  void describe(Exports& exports) override;

 private:
  Value role_;
};

}  // namespace vuvodez
