#include "vuvodez/res/code_package_init.h"

#include <functional>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/res/code_package_update.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"

namespace vuvodez {

namespace {

using namespace RESOURCE_UPDATE_ERROR_CODES;  // NOLINT

constexpr std::string_view kTag = "VESK_UPDATE#res_check#vuvodez_res_manager";

bool is_unsupported(const Value& code) {
  for (const int known : {RES_CACHE_NOT_SUPPORT, RES_RES_UPDATE_FAILED, RES_NAMESPACE_CONFIG_NOT_EXIST,
                          RES_RES_UPDATE_SWITCH_OFF, RES_RES_CONFIG_INVALID}) {
    if (code == known) return true;
  }
  return false;
}

}  // namespace

// A step whose work is a function of the module.
class CodePackageInit::Step final : public Handler {
 public:
  Step(Sdk& sdk, std::string tag, std::function<void(Step&)> work)
      : Handler(sdk, std::move(tag)), work_(std::move(work)) {}
  void run() override { work_(*this); }

 private:
  std::function<void(Step&)> work_;
};

CodePackageInit::CodePackageInit(Sdk& sdk)
    : Module(sdk), package_path_(sdk, std::string(host_names::kCodePackagePath), {.permanent = false}) {}

CodePackageInit::~CodePackageInit() = default;

void CodePackageInit::init(const Value& params, Callback cb) {
  reply_ = std::move(cb);
  runs_.advance();
  const Value given = table_or_empty(params);
  use<Init>().config({}, given);
  if (given["overseas"].is_true()) use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);
  if (!init_step_) {
    init_step_ = std::make_unique<Step>(sdk(), "MIVO_RES_INIT", [this](Step& step) {
      use<CodePackageUpdate>().init([this, &step](Args inited) {
        inited[0].truthy() ? step.run_next() : finish(false, inited[1], inited[2]);
      });
    });
    config_step_ = std::make_unique<Step>(sdk(), "RES_CONFIG_REQ", [this](Step& step) {
      use<CdnConfig>().init_config([this, &step](Args result) {
        if (!result[0].truthy()) return finish(false, result[1], result[2]);
        use<ResStat>().init_jf();
        step.run_next();
      });
    });
    check_step_ = std::make_unique<Step>(sdk(), "CHECK_RES_STATE", [this](Step&) {
      // A run started again takes the place of this one: only the latest check replies.
      use<CodePackageUpdate>().res_update(CodePackageUpdate::RES_KEY, runs_.guard([this](Args result) {
        Value package = result[1];
        if (!result[0].truthy()) {
          if (!is_unsupported(result[1])) return finish(false, result[1], to_text(result[2]));
          use<ResStat>().stat("res_update_warn", "not support", true,
                              map({{"not_support_err_code", to_text(result[1])}}));
          package = map({{RES_CONFIG_KEY::KEY_RESOURCE_UPDATED, false}});
        }
        const Value location = use<CodePackageUpdate>().get_res_location();
        package_path_.set(location.has_text() ? location : Value(""));
        finish(true, {}, {}, map({{"res_updated", package[RES_CONFIG_KEY::KEY_RESOURCE_UPDATED].is_true()}}));
      }));
    });
    init_step_->set_successor(config_step_.get());
    config_step_->set_successor(check_step_.get());
  }
  init_step_->run();
}

void CodePackageInit::finish(bool succ, const Value& code, const Value& msg, const Value& data) {
  ResStat& stat = use<ResStat>();
  succ ? stat.stat("vesk_update_succ", {}, true)
       : stat.stat_err("vesk_update_err", concat(to_text(msg), ":", to_text(code)), code, msg);
  if (!reply_) return use<Log>().warn(kTag, "no reply callback");
  const Value record =
      succ ? map({{"type", "formatted"}, {"result", true}, {"code", native_reply::SUCC}, {"data", data}})
           : map({{"type", "formatted"}, {"result", false}, {"code", code}, {"msg", msg}});
  reply_(record);
}

void CodePackageInit::describe(Exports& exports) {
  exports.function("init", [this](const Value& params, Callback cb) { init(params, std::move(cb)); });
}

}  // namespace vuvodez
