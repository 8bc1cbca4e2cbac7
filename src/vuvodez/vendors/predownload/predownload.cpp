#include "vuvodez/vendors/predownload/predownload.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/res/predownload/predownload_shell.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/game_activity.h"

namespace vuvodez {

namespace {

constexpr std::string_view kChannel = "PREDOWNLOAD";
constexpr std::string_view kTag = "v_predownload#";

}  // namespace

PredownloadVendor::PredownloadVendor(Sdk& sdk)
    : Vendor(sdk, std::string(kChannel), operations_of<PredownloadVendor>()) {}

void PredownloadVendor::init(const VendorOptions& opt, const Callback& cb) {
  if (std::exchange(initialised_, true)) return;
  PredownloadShell& shell = use<PredownloadShell>();
  if (shell.is_finish_predownload()) {
    shell.set_run_mode(PredownloadShell::kFinishedMode);
    shell.stat_finish();
  }
  use<Topics>().subscribe_once(topic::quarvel::INITED, [this] { is_quarvel_inited_ = true; });
  cb(true);
}

void PredownloadVendor::start_game_activity(const Value& direct_start_game_activity) {
  const Value record = map();
  if (!direct_start_game_activity.is_nil())
    record.set("direct_start_game_activity", direct_start_game_activity);
  vuvodez::start_game_activity(sdk(), kChannel, record, is_quarvel_inited_, kTag, "native init failed");
}

void PredownloadVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("start_game_activity", &PredownloadVendor::start_game_activity);
}

}  // namespace vuvodez
