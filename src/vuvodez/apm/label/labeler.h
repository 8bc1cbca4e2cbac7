// The labels that say where the package's data comes from: one resource table sent once with every payload
// (device, app, versions, role, session, the game's static labels and the ingester token), and functions that
// give per-record attributes (dynamic labels, the scene, the position), evaluated for each queued record.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Counter;

// The key of the SDK's script version among the resource labels.
inline constexpr std::string_view kScriptVersionLabel = "script_ver";

class Labeler final : public Module {
 public:
  using Module::Module;

  void load() override;
  // Reads the device labels once, follows the role and network topics, and starts the token refresh,
  // whose first request leaves at once.
  void init();

  // The prefix of custom label keys: a valid metric name, cut to 6 bytes. Anything else is ignored.
  void set_namespace(const Value& name_space);
  void set_quality_level(const Value& level) { set_label("quality_lv", level); }
  void set_device_level(const Value& level) { set_label("device_lv", level); }
  void set_game_version(const Value& version) { set_label("game_ver", version); }
  void set_login_type(const Value& type) { set_label("login_type", type); }
  void set_login_ret(const Value& ret) { set_label("login_ret", ret); }
  // Each call adds one more subscription.
  void set_login_func(const Value& func);
  void set_logout_func(const Value& func);
  void set_static_label(const Value& key, const Value& value);
  // `args` is the list of further arguments; the function gets them spread, or one empty list.
  void add_dynamic_label(const Value& key, const Value& func, const Value& args);
  void del_dynamic_label(const Value& key);
  void set_scene_func(const Value& func);
  void set_position_func(const Value& func);

  // With a key, that label's value; without, the live table.
  Value get_resource(const Value& key = {}) const;
  // A new map of per-record attributes.
  Value get_attributes();
  // The labels to send with cloud logs.
  Value minimise_resource(const Value& res);
  // Whether a role is in the game: the "is_login" label, read without a look-up.
  bool is_login() const { return is_login_; }
  // Empty while no token has been granted.
  std::string token() const { return labels_["token"].text_or(""); }
  // Writes a label as it is; nil removes it.
  void set_label(std::string_view key, const Value& value) { labels_.set(key, value); }

  // A non-empty text that is not reserved for the package's own labels.
  static bool is_custom_key_valid(const Value& key);

  void describe(Exports& exports) override;

 private:
  struct AttributeFunc {
    Callback func;
    Value args;  // Nil for the scene, whose function takes none.
  };

  Value init_labels();
  void subscribe_topics();
  void ask_device_score();
  std::string custom_key(std::string_view key) const;
  // A labeler setting in seconds; one that is no number above 0 would set a timer on every tick.
  Seconds token_interval(std::string_view key, double fallback);
  void loop_refresh_token();
  void request_token();

  Value labels_ = map();
  std::map<std::string, AttributeFunc, std::less<>> attribute_funcs_;
  Callback position_func_;
  std::string namespace_;
  bool is_first_minimisation_ = true;
  bool is_reading_attributes_ = false;
  bool is_login_ = false;
  bool is_inited_ = false;
  std::shared_ptr<Counter> failure_get_token_;
};

}  // namespace vuvodez
