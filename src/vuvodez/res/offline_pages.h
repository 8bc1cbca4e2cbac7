// `vuvodez_brisla`: offline copies of the web pages of marketing activities. It follows the page packages
// that the configuration centre publishes, downloads each switched-on, unexpired package that is newer than
// the local copies of its pages, unpacks it into a version directory of its own and records it for each of
// its pages, so that the web views open the local copy. Android and iOS only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/res/brisla/page_cache.h"

namespace vuvodez {

class OfflinePages final : public Module {
 public:
  explicit OfflinePages(Sdk& sdk);
  ~OfflinePages() override;

  // Starts the module; cb(true) and the topic "brisla_inited" once the pages are ready. Never fails.
  void init(Callback cb = {});

  // The "file://" address of the page's local copy with the query and fragment, or the address itself.
  std::string get_url_from_cache(std::string_view url);
  // {url, use_remote_res}; the namespace defaults to the page packages'.
  Value get_url_infos_from_cache(std::string_view url, const std::optional<std::string>& name_space);

  Value get_config_center_data_with_namespace(std::string_view name_space);
  void get_configs_in_whitelist(const std::vector<std::string>& namespaces, Callback cb);

  // Processes a record of the page packages' namespace.
  void update_data_with_config(const Value& record);

  void describe(Exports& exports) override;

 private:
  struct Item;

  void start_after_release(Callback cb);
  void switch_off(const Value& item, const Value& switched_off);
  void check_config_to_update_resource(const Value& item_key, const Value& item, const Value& switched_off);
  std::optional<std::pair<int, std::string_view>> failed_test(const Value& item_key, const Value& item);
  bool is_support_use_local_res(const Value& item_key);
  Value local_version(const Value& urls, const Value& switched_off);
  void update_resource_with_config(const std::shared_ptr<Item>& item);
  void apply(const std::shared_ptr<Item>& item, const Value& res_location, const Value& res_state,
             const Callback& apply_cb);
  void record_pages(const std::shared_ptr<Item>& item, const std::string& entry_path);
  void stat(std::string_view action, const Value& type, const Value& result = {});

  PageCache pages_;
  Value item_memory_ = map();
  Callback on_record_;
};

}  // namespace vuvodez
