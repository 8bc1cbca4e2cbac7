#include "vuvodez/account/user_center/guest_model.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "zq#ulto_token_model";
constexpr std::string_view kVersionField = "ULTO_VER";
// The token version of a pid that was made here, on iOS or Windows.
constexpr int kMadePidVersion = 2;

bool holds_nothing(LazyKeyStore& store) { return store.get().or_else("") == ""; }

}  // namespace

void UltoTokenModel::init() { use<Log>().warn(kTag, "init not implements"); }

void UltoTokenModel::get_android_ulto_info(Callback cb) { answer_nothing("get_android_ulto_info", cb); }

void UltoTokenModel::get_ios_ulto_info(Callback cb) { answer_nothing("get_ios_ulto_info", cb); }

void UltoTokenModel::get_windows_ulto_info(Callback cb) { answer_nothing("get_windows_ulto_info", cb); }

void UltoTokenModel::get_ulto_pid_ext_info(Callback cb) {
  if (on_android()) return get_android_ulto_info(std::move(cb));
  if (on_windows()) return get_windows_ulto_info(std::move(cb));
  get_ios_ulto_info(std::move(cb));
}

void UltoTokenModel::clear_token() { use<Log>().warn(kTag, "clear_token empty implements"); }

Value UltoTokenModel::build_ulto_info(const Value& pid, const Value& ext, const Value& ver) {
  return map({{"pid", pid}, {"ext", ext}, {"ver", ver.or_else(ULTO_VERSION)}});
}

void UltoTokenModel::answer_nothing(std::string_view getter, const Callback& cb) {
  use<Log>().warn(kTag, getter, " not implements");
  cb(Value());
}

void UltoTokenModel::describe(Exports& exports) {
  exports.function("init", &UltoTokenModel::init);
  exports.function("get_android_ulto_info", &UltoTokenModel::get_android_ulto_info);
  exports.function("get_ios_ulto_info", &UltoTokenModel::get_ios_ulto_info);
  exports.function("get_windows_ulto_info", &UltoTokenModel::get_windows_ulto_info);
  exports.function("get_ulto_pid_ext_info", &UltoTokenModel::get_ulto_pid_ext_info);
  exports.function("clear_token", &UltoTokenModel::clear_token);
  exports.function("build_ulto_info", &UltoTokenModel::build_ulto_info);
  exports.constant("KEY", map({{"pid", "pid"}, {"ext", "ext"}, {"ver", "ver"}}));
  exports.constant("ULTO_VERSION", ULTO_VERSION);
}

bool OverseaUltoTokenModel::StoredPid::is_empty() { return holds_nothing(pid); }

std::optional<bool> OverseaUltoTokenModel::StoredPid::is_known_empty() {
  const std::optional<Value> read = pid.load();
  if (!read) return std::nullopt;
  return read->or_else("") == "";
}

void OverseaUltoTokenModel::StoredPid::renew(const std::string& new_pid) {
  pid.set(new_pid);
  record.set(map({{kVersionField, kMadePidVersion}}));
}

void OverseaUltoTokenModel::StoredPid::copy_from(StoredPid& other) {
  pid.set(other.pid.get());
  record.set(other.record.get());
}

void OverseaUltoTokenModel::init() {
  if (on_android()) use<Topics>().subscribe(topic::quarvel::ACQUIRE, on_acquire_);
  use<Topics>().subscribe(topic::user_center::USER_CENTER_INIT_SUCCESS, on_center_ready_);
}

void OverseaUltoTokenModel::get_android_ulto_info(Callback cb) {
  const Value pid =
      holds_nothing(android_pid_) ? use<Sysinfo>().device_with_android_id() : android_pid_.get();
  const auto answer = [this, pid, cb](const Value& ext) {
    last_android_info_ = build_ulto_info(pid, ext);
    cb(build_ulto_info(pid, ext));
  };
  if (const Value gaid = android_gaid_.get(); gaid.truthy()) return answer(gaid);
  use<Sysinfo>().gaid_async([answer](const Value& reply) { answer(reply["value"].or_else("")); });
}

void OverseaUltoTokenModel::get_ios_ulto_info(Callback cb) {
  cb(in_use_.is_empty() ? Value()
                        : build_ulto_info(in_use_.pid.get(), "", in_use_.record.get()[kVersionField]));
}

// A game that keeps no guest records gives every fresh installation a new guest; an update keeps its own.
void OverseaUltoTokenModel::apply_pid_policy(bool first_launch) {
  const bool keeps_guests = use<SystemConfig>().get("guest_persist").or_else(0) != 0;
  const bool starts_afresh = first_launch && !keeps_guests;
  if (on_android()) {
    if (starts_afresh && holds_nothing(android_pid_)) android_pid_.set(new_pid());
  } else if (starts_afresh && in_use_.is_known_empty() == true) {
    in_use_.renew(new_pid());
  } else {
    reconcile_with_lasting_pid();
  }
}

// A lasting pid is never overwritten: the maker's other games may share it. A store that cannot be read may
// hold the guest's pid, so nothing is written while either cannot.
void OverseaUltoTokenModel::reconcile_with_lasting_pid() {
  const std::optional<bool> in_use_empty = in_use_.is_known_empty();
  const std::optional<bool> lasting_empty = lasting_.is_known_empty();
  if (!in_use_empty || !lasting_empty) return use<Log>().warn(kTag, "the guest's pids cannot be read; kept");
  if (*in_use_empty) {
    if (*lasting_empty) lasting_.renew(new_pid());
    in_use_.copy_from(lasting_);
  } else if (*lasting_empty) {
    lasting_.copy_from(in_use_);
  }
}

// Whoever knows a pid is that guest, so it must not be predictable.
std::string OverseaUltoTokenModel::new_pid() {
  return concat(use<UserCenter>().get_si(), sdk().secure_random(0, std::numeric_limits<int64_t>::max()));
}

// The account centre now knows the guest by these ids, which the device may change later.
void OverseaUltoTokenModel::pin_android_ids() {
  if (last_android_info_.is_nil()) return;
  if (!android_gaid_.get().truthy()) android_gaid_.set(last_android_info_["ext"]);
  if (holds_nothing(android_pid_)) android_pid_.set(last_android_info_["pid"]);
}

}  // namespace vuvodez
