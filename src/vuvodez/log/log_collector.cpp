/*
 * Runs an upload as a chain of asynchronous steps: fetch a policy, store the file under it, then
 * commit. The policy's `ticket_id` ties the steps together, since the commit names the stored file
 * by nothing else. `then` links the steps, so a failure skips the rest and reaches the caller's
 * callback with its own arguments. load must run before any request, because the posts use api_
 * without a check.
 */
#include "vuvodez/log/log_collector.h"

#include <string>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/services/oss.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "server_api#log_collector_ex";

// The callback of a step: a success goes on to `next(result)`, a failure to `cb` as it came.
Callback then(Callback next, Callback cb) {
  return [next = std::move(next), cb = std::move(cb)](Args answer) {
    // Success passes on just the second argument; a failure keeps its code, message and any body.
    answer[0].truthy() ? next(answer[1]) : cb.apply(answer);
  };
}

}  // namespace

void LogCollector::load() { api_.emplace(sdk(), std::string(kLogCollectorService)); }

void LogCollector::upload_client_log(std::string_view file_path_name, const Value& params, Callback cb) {
  const LogArchive archive = read_log_archive(
      sdk(), file_path_name, MAX_SIZE, [this](const std::string& line) { use<Log>().debug(kTag, line); });
  if (archive.bytes.is_text())
    return upload_and_commit(params, archive.bytes, INPUT_TYPE::DATA, kOctetStream, cb);
  use<Log>().error(kTag, archive.refusal);
  // The refusal is known at once, but it is answered later, so the callback does not run inside
  // this call.
  use<HostCalls>().answer_later(std::move(cb), {false, OSS_ERROR::CODE_UPLOAD_FAIL, archive.refusal});
}

void LogCollector::upload_and_commit(const Value& ext_params, const Value& input_file,
                                     const Value& input_type, const Value& media_type, Callback cb) {
  // Checked and copied now: the commit is written two replies later, where an Error would have no caller.
  require(json::encode(ext_params).has_value(), "ext cannot be written as JSON");
  // The caller may change its table while the upload runs; the commit still sends the values of
  // this moment.
  const Value ext = deep_copy(ext_params);
  const auto store = [=, this](const Value& policy) {
    const Value ticket_id = policy["ticket_id"];
    // A reply without `data` makes the policy nil, and its `ticket_id` then reads as nil too, so
    // one check covers both cases.
    if (ticket_id.is_nil()) {
      cb(false, OSS_ERROR::CODE_UPLOAD_FAIL, "upload fail, oss_policy return nil or ticket_id is nil");
      return;
    }
    // The storage reply is dropped on success, as the commit needs only the ticket.
    upload_file_to_oss(input_file, input_type, media_type, policy,
                       then([=, this] { commit_upload(ticket_id, ext, cb); }, cb));
  };
  apply_oss_policy(then(store, cb));
}

void LogCollector::commit_upload(const Value& ticket_id, const Value& ext_params, const Callback& cb) {
  const auto finish = [this, cb](const Value& reply) {
    use<Log>().debug(kTag, reply);
    cb(true, reply);
  };
  // The player is read here, at commit time, so a login during the upload is reflected. A nil
  // `ext` goes out as an empty table.
  commit(map({{"device_id", use<Sysinfo>().pzdid()},
              {"ext", ext_params.or_else(map())},
              {"player_id", use<Session>().PLAYER_INFO.get("player_id")},
              {"ticket_id", ticket_id}}),
         then(finish, cb));
}

void LogCollector::apply_oss_policy(Callback cb) {
  const auto on_failure = [this, cb](Args failure) {
    use<Log>().debug(kTag, "apply_oss_policy request fail");
    cb.apply(failure);
  };
  // Callers receive the reply's `data` as the policy, not the whole reply.
  api_->post("/client_api/apply_oss_policy", {}, {}, {},
             then([cb](const Value& reply) { cb(true, reply["data"]); }, on_failure));
}

void LogCollector::upload_file_to_oss(const Value& input_file, const Value& input_type,
                                      const Value& media_type, const Value& oss_params, Callback cb) {
  use<Oss>().upload_file(input_file, input_type, media_type, oss_params, std::move(cb));
}

void LogCollector::commit(const Value& params, Callback cb) {
  api_->post("/client_api/commit", {}, params, {}, std::move(cb));
}

void LogCollector::describe(Exports& exports) {
  describe_input_types(exports);
  // The getter reads the member whenever it is called, so it gives the limit in force then.
  exports.variable("MAX_SIZE", [this] { return MAX_SIZE; });
  exports.function("apply_oss_policy", &LogCollector::apply_oss_policy);
  exports.function("upload_file_to_oss", &LogCollector::upload_file_to_oss);
  exports.function("commit", &LogCollector::commit);
  exports.function("upload_and_commit", &LogCollector::upload_and_commit);
  exports.function("upload_client_log", [this](const Value& path, const Value& params, const Callback& cb) {
    // The temporary text lives until this call returns, which is enough because the path is read
    // before that.
    upload_client_log(to_text(path), params, cb);
  });
}

}  // namespace vuvodez
