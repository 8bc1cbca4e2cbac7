#include "vuvodez/services/album/media_api.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/services/oss.h"
#include "vuvodez/services/replies.h"

namespace vuvodez {
namespace {

constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};

void fail(const Callback& cb, std::string_view message) { cb(false, OSS_ERROR::CODE_UPLOAD_FAIL, message); }

}  // namespace

void MediaApi::load() { api_.emplace(sdk(), "tesh"); }

void MediaApi::get_oss_policy(const Value& media_group, Callback cb) {
  api_->post("/media/apply_oss_policy", {}, map({{"media_group", media_group}}), kAsPlayer,
             with_field(std::move(cb), "data"));
}

void MediaApi::upload_file(const Value& input_file, const Value& input_type, const Value& media_type,
                           const Value& oss_params, Callback cb) {
  use<Oss>().upload_file(input_file, input_type, media_type, oss_params, std::move(cb));
}

void MediaApi::commit_media(const Value& media_list, Callback cb) {
  api_->post("/media/commit_media", {}, map({{"media_list", media_list}}), kAsPlayer,
             with_field(std::move(cb), "result_list"));
}

void MediaApi::upload_oss_with_group(const Value& media_name, const Value& media_group,
                                     const Value& input_file, const Value& input_type,
                                     const Value& media_type, Callback cb) {
  if (media_name.is_nil() || media_group.is_nil())
    return fail(cb, "upload fail, media_name or media_group should not be nil");

  const auto settle = [cb](const Value& result_list) {
    const Value entry = result_list.at(0);
    if (entry.is_nil()) return fail(cb, "upload fail, result_list is nil");
    if (entry["code"] == 0) {
      cb(true, entry);
    } else {
      cb(false, entry["code"].or_if_nil(-1), entry["message"].or_if_nil(""));
    }
  };
  const auto store = [=, this](const Value& policy) {
    const Value ticket_id = policy["ticket_id"];
    if (ticket_id.is_nil()) return fail(cb, "upload fail, oss_policy return nil or ticket_id is nil");
    upload_file(
        input_file, input_type, media_type, policy,
        then(
            [=, this](const Value& stored) {
              if (stored.is_nil()) return fail(cb, "upload fail, oss_result is nil");
              const Value entry =
                  map({{"media_name", media_name}, {"ticket_id", ticket_id}, {"media_group", media_group}});
              commit_media(list({entry}), then(settle, cb));
            },
            cb));
  };
  get_oss_policy(media_group, then(store, cb));
}

void MediaApi::describe(Exports& exports) {
  describe_input_types(exports);
  exports.function("get_oss_policy", &MediaApi::get_oss_policy);
  exports.function("upload_file", &MediaApi::upload_file);
  exports.function("commit_media", &MediaApi::commit_media);
  exports.function("upload_oss_with_group", &MediaApi::upload_oss_with_group);
}

}  // namespace vuvodez
