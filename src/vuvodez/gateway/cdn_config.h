// `vuvodez_quarvel_config`: a game that is served in several regions learns its service addresses from one
// document on the configuration CDN, whose entries map player areas to gateway regions.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CdnConfig final : public Module {
 public:
  using Module::Module;

  // Sets the service domain and, when the document is enabled, downloads it and applies the region, the
  // splice rules and the page white list. cb(true) or cb(false, code, message); "global_cdn_config_succ"
  // follows it.
  void init_config(Callback cb);
  // Whether the global-gateway or the multi-region switch is on.
  bool is_quarvel_config_enabled();

  // The live entry that serves the player now: by region, else by area, else the default one. May be nil.
  Value get_current_cdn_config();
  // Its `pf_chat`: {host, ports}.
  Value get_current_chat_config();
  // The whole document, and its list of entries; nil before the download.
  Value get_global_cdn_config() const { return document_; }
  Value get_global_quarvel_configs() const { return entries_; }
  Value current_publish_area() const { return publish_area_; }

  // With a leading dot.
  std::string server_domain_suffix();
  // The in-domain form, whatever the store's service rule and environment are.
  std::string get_base_url_for_service(std::string_view service);

  void describe(Exports& exports) override;

 private:
  Value config_or_meta(std::string_view key);
  std::string check_local_area();
  void request_quarvel_config(Callback cb);
  void apply_entries(const Value& entries, const Callback& cb);
  Value check_config_region();
  void check_platform_domain_rule_in_config();
  void check_web_domain_whitelist();
  void test_config(std::string_view document, const Value& expected);

  Value document_;
  Value entries_;
  Value publish_area_;
};

}  // namespace vuvodez
