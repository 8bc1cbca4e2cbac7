#include "vuvodez/res/startup/update_check.h"

#include <set>
#include <vector>

#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/res_stat.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

std::string resource_key(const Value& name_space, const Value& res_key) {
  return concat(to_text(name_space), "@", to_text(res_key));
}

}  // namespace

UpdateCheck::UpdateCheck(Sdk& sdk, StartupResManager& manager)
    : StartupStep(sdk, STARTUP_CORE_MODULE_NAME::RES_UPDATE_CHECK, manager) {}

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::run() {
  sdk().use<Log>().debug(get_tag(), "begin run");
  sdk().use<ResStat>().stat_update_check_begin();
  check_res_update([this](bool succ, const Value& code, const Value& msg) { completed(succ, code, msg); });
}

void UpdateCheck::completed(bool succ, const Value& code, const Value& msg) {
  startup_res_update_state_ = succ;
  if (succ) {
    sdk().use<ResStat>().stat_update_check_end(true);
    return run_next();
  }
  sdk().use<ResStat>().stat_update_check_end(false, code, msg);
  manager().on_global_failed(code, msg);
}

std::pair<bool, bool> UpdateCheck::update_res_updating_state(const Value& name_space, const Value& res_key,
                                                             int status, const Complete* complete) {
  if (!name_space.has_text() || !res_key.has_text()) {
    sdk().use<Log>().warn(get_tag(), "update_res_updating_state skip for namespace or res_key is empty");
    return {false, false};
  }
  const auto [entry, added] = updating_res_state_.try_emplace(resource_key(name_space, res_key), status);
  if (!added) {
    count_state(entry->second, false);
    entry->second = status;
  }
  count_state(status, true);
  const bool all_complete = complete_count_ == updating_res_state_.size();
  const bool any_in_progress = checking_count_ > 0;
  if (all_complete && complete) (*complete)(true, {}, {});
  return {all_complete, !all_complete && any_in_progress};
}

void UpdateCheck::count_state(int status, bool entering) {
  size_t* const count = status == RES_UPDATING_STATE::UPDATE_COMPLETE ? &complete_count_
                        : status == RES_UPDATING_STATE::CHECKING      ? &checking_count_
                                                                      : nullptr;
  if (count) entering ? ++*count : --*count;
}

void UpdateCheck::check_res_update(const Complete& complete) {
  StartupResConfig& config = sdk().use<StartupResConfig>();
  const Value update_infos = config.get_game_startup_res_update_infos();
  const Value ext_infos = config.get_namespace_ext_infos();
  const Value local_infos = config.get_startup_local_res_infos();
  const Values params = config.get_game_startup_params();
  const Value declared = params[0];
  const bool force = config.is_force_check_update();
  if (startup_res_update_state_ && !force) {
    sdk().use<Log>().debug(get_tag(), "startup update has completed, return");
    return complete(true, {}, {});
  }
  if (update_infos.empty()) return complete(true, {}, {});

  struct Pending {
    Value name_space, res_key, update_info;
  };
  std::vector<Pending> published;
  for (const auto& [name_space, infos] : update_infos.entries()) {
    for (const auto& [res_key, info] : infos.entries()) {
      if (declared.get(name_space).get(res_key).is_table()) published.push_back({name_space, res_key, info});
    }
  }
  // A resource that failed earlier and has no update information now would keep the run from ending.
  std::set<std::string, std::less<>> published_keys;
  for (const Pending& resource : published)
    published_keys.insert(resource_key(resource.name_space, resource.res_key));
  std::erase_if(updating_res_state_, [&](const auto& entry) {
    if (entry.second == RES_UPDATING_STATE::UPDATE_COMPLETE || published_keys.contains(entry.first))
      return false;
    count_state(entry.second, false);
    return true;
  });
  if (updating_res_state_.empty() || force) {
    for (const Pending& resource : published) {
      update_res_updating_state(resource.name_space, resource.res_key, RES_UPDATING_STATE::CHECKING);
    }
  }
  std::vector<Pending> pending;
  for (const Pending& resource : published) {
    const auto found = updating_res_state_.find(resource_key(resource.name_space, resource.res_key));
    if (found != updating_res_state_.end() && found->second == RES_UPDATING_STATE::UPDATE_COMPLETE) continue;
    update_res_updating_state(resource.name_space, resource.res_key, RES_UPDATING_STATE::CHECKING);
    pending.push_back(resource);
  }
  if (pending.empty()) return complete(true, {}, {});

  for (const Pending& resource : pending) {
    const Value ext = table_or_empty(ext_infos.get(resource.name_space));
    const Value using_info = table_or_empty(local_infos.get(resource.name_space).get(resource.res_key));
    const std::string key = resource_key(resource.name_space, resource.res_key);
    Tracked& tracked = updating_tasks_[key];
    if (!tracked.task) {
      tracked.retries = 0;
      tracked.retry_limit = config.get_max_retry_times();
      tracked.task = std::make_unique<StartupUpdateTask>(
          sdk(), resource.name_space, resource.res_key, resource.update_info, using_info, ext, declared,
          params[1],
          [this](const Value& name_space, const Value& res_key, std::string_view state,
                 const Value& update_state,
                 const Value&) { on_task_state(name_space, res_key, state, update_state); });
    }
    sdk().use<ResStat>().stat_check_res_update_state_begin(resource.name_space, resource.res_key, force);
    force ? tracked.task->reset(resource.update_info, using_info) : tracked.task->start();
  }
}

void UpdateCheck::on_task_state(const Value& name_space, const Value& res_key, std::string_view state,
                                const Value& update_state) {
  const Complete complete = [this](bool succ, const Value& code, const Value& msg) {
    completed(succ, code, msg);
  };
  if (state == UPDATE_TASK_STATE::FINISH) {
    update_res_updating_state(name_space, res_key, RES_UPDATING_STATE::UPDATE_COMPLETE, &complete);
    return;
  }
  if (state != UPDATE_TASK_STATE::IDLE && state != UPDATE_TASK_STATE::DOWNLOAD_FAILED &&
      state != UPDATE_TASK_STATE::APPLY_FAILED) {
    return;
  }
  const Value record = table_or_empty(update_state);
  const Value code = record["err_code"];
  const Value msg = record["err_msg"];
  sdk().use<Log>().warn(get_tag(), "resource process failed, ns:", name_space, ", res_key:", res_key,
                        ", state:", state, ", code:", code, ", msg:", msg);
  const auto [all_complete, any_in_progress] =
      update_res_updating_state(name_space, res_key, RES_UPDATING_STATE::UPDATE_FAILED);
  if (!any_in_progress) return completed(false, code, msg);
  const std::string key = resource_key(name_space, res_key);
  const bool offered = sdk().use<NamespaceDispatcher>().dispatch_res_failed_retry_listener(
      name_space, res_key, [this, key, code, msg] { retry(key, code, msg); }, code, msg, {});
  if (!offered) {
    sdk().use<Log>().warn(get_tag(),
                          "game not override on_res_failed_retry_listener, so callback global failed");
    completed(false, code, msg);
  }
}

void UpdateCheck::retry(const std::string& key, const Value& code, const Value& msg) {
  const auto found = updating_tasks_.find(key);
  if (found == updating_tasks_.end()) return;
  Tracked& tracked = found->second;
  if (++tracked.retries > tracked.retry_limit) {
    tracked.retries = 0;
    sdk().use<Log>().warn(get_tag(), "reach max retry times, now callback global failed");
    return completed(false, code, msg);
  }
  tracked.task->start();
}

}  // namespace vuvodez
