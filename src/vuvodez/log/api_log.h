// `vuvodez_log_mgr`: one structured form, {type, level, data}, for the log lines about API calls, events and
// traffic. A record is built only when its line would be written, and its secrets are masked.
//
// `header` is a text from `encode_header`; anything else is ignored. `weight` is a LOG_LEVEL. Of `opt` only
// `params` is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

// How visible a record is: HIGH is written at the info level, anything else at the debug level.
namespace LOG_LEVEL {
inline constexpr std::string_view HIGH = "high";
inline constexpr std::string_view LOW = "low";
}  // namespace LOG_LEVEL

class ApiLog final : public Module {
 public:
  // What stands for a callback in a record.
  static constexpr std::string_view kCallbackText = "function";

  using Module::Module;

  // --- An API was called, has returned, has called back ---

  // Whether a record of this weight under the tag would be written: a caller that must first turn its names
  // into values asks this before.
  bool is_written(std::string_view weight, LogTag tag) const;

  void call_api(const Value& header, LogTag tag, const Value& api_name, const Value& weight = {},
                const Value& opt = {});
  void call_api_sync_return(const Value& header, LogTag tag, const Value& api_name, const Value& weight = {},
                            const Value& opt = {});
  void call_api_async_callback(const Value& header, LogTag tag, const Value& api_name,
                               const Value& weight = {}, const Value& opt = {}, const Value& cb = {});

  // --- Events ---

  void debug(const Value& header, LogTag tag, const Value& action, const Value& action_type = {},
             const Value& params = {});
  void info(const Value& header, LogTag tag, const Value& action, const Value& action_type = {},
            const Value& params = {});
  void warn(const Value& header, LogTag tag, const Value& warn_msg, const Value& params = {});
  void error(const Value& header, LogTag tag, const Value& error_code, const Value& error_msg = {},
             const Value& params = {});

  // --- Traffic ---

  void rpc_send(const Value& header, LogTag tag, const Value& weight, const Value& request);
  void rpc_receive(const Value& header, LogTag tag, const Value& weight, const Value& content);
  void http_send(const Value& header, LogTag tag, const Value& weight, const Value& content);
  void http_receive(const Value& header, LogTag tag, const Value& weight, const Value& content);

  // --- Preparing what is logged ---

  static constexpr int64_t kDefaultSectionSize = 3;
  // Cuts a list of maps into lists of at most that size. Each map is stamped, in place, with its position
  // from 1 as `log_orig_index`.
  static Value list_by_section(const Value& items, int64_t section_size = kDefaultSectionSize);
  // "a=x b=2", in ascending order of the keys.
  static std::string encode_header(const Value& facts);

  void describe(Exports& exports) override;

 private:
  template <class MakeData>
  void write(LogLevel level, const Value& header, LogTag tag, std::string_view type, MakeData make_data);
};

}  // namespace vuvodez
