#include "vuvodez/services/album/album_api.h"

#include <memory>
#include <string>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/services/oss.h"
#include "vuvodez/services/replies.h"

namespace vuvodez {
namespace {

constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};
// What a failed item tells its caller: send the file again, or it is stored but not recorded.
namespace ERR_TYPE {
constexpr std::string_view UPLOAD = "upload";
constexpr std::string_view COMMIT = "commit";
}  // namespace ERR_TYPE

Value new_result(const Value& entries) {
  const Value items = list();
  for (const Value& entry : entries.items()) {
    items.push(map({{"data", map({{"name", entry["name"]},
                                  {"media_type", entry["media_type"]},
                                  {"group_id", entry["group_id"]},
                                  {"info", entry["info"]}})}}));
  }
  return map({{"result_list", items}, {"all_succ", true}});
}

void mark_failed(const Value& result, const Value& item, std::string_view err_type) {
  item.set("err_type", err_type);
  result.set("all_succ", false);
}

}  // namespace

void AlbumApi::load() { api_.emplace(sdk(), "tesh"); }

void AlbumApi::post(std::string_view api, const Value& body, Callback cb) const {
  api_->post(api, {}, body, kAsPlayer, std::move(cb));
}

void AlbumApi::upload_oss(const Value& entries, Callback cb) {
  const Value result = new_result(entries);
  const size_t count = result["result_list"].size();
  if (count == 0) {
    cb(result);
    return;
  }
  const auto finished = std::make_shared<size_t>(0);
  for (size_t i = 0; i < count; ++i) {
    const Value item = result["result_list"].at(i);
    upload_entry(entries.at(i), item, [=] {
      if (item["code"] != 0) mark_failed(result, item, ERR_TYPE::UPLOAD);
      if (++*finished == count) cb(result);
    });
  }
}

void AlbumApi::upload_entry(const Value& entry, const Value& item, Callback done) {
  const auto record_failure = [item, done](Args answer) {
    item.set("code", answer[1]);
    item.set("message", answer[2]);
    done();
  };
  const auto upload = [this, entry, item, done, record_failure](const Value& policy) {
    item["data"].set("ticket_id", policy["ticket_id"]);
    const Value content_type = file_type_of(entry["media_type"]);
    use<Oss>().upload_file(entry["media"], entry["media_input_type"], content_type, policy,
                           then(
                               [item, done] {
                                 item.set("code", 0);
                                 done();
                               },
                               record_failure));
  };
  post("/photo_album/apply_upload_policy",
       map({{"group_id", entry["group_id"]}, {"media_type", entry["media_type"]}}),
       with_field(then(upload, record_failure), "data"));
}

void AlbumApi::commit_media_infos(const Value& result, Callback cb) {
  const Value items = result["result_list"];
  const Value photos = list();
  for (const Value& item : items.items()) {
    if (item["code"] == 0) photos.push(item["data"]);
  }
  if (photos.empty()) {
    cb(result);
    return;
  }
  post("/photo_album/commit", map({{"photos", photos}}), [result, items, cb](Args answer) {
    if (!answer[0].truthy()) {
      result.set("all_succ", false);
      for (const Value& item : items.items()) {
        if (item["code"] != 0) continue;
        item.set("code", answer[1]);
        item.set("message", answer[2]);
        item.set("err_type", ERR_TYPE::COMMIT);
      }
      cb(result);
      return;
    }
    for (const Value& recorded : answer[1]["result_list"].items()) {
      const Value ticket_id = recorded["data"]["ticket_id"];
      for (size_t i = 0; i < items.size(); ++i) {
        if (ticket_id.is_nil() || items.at(i)["data"]["ticket_id"] != ticket_id) continue;
        if (recorded["code"] != 0) mark_failed(result, recorded, ERR_TYPE::COMMIT);
        items.put(static_cast<int64_t>(i + 1), recorded);
        break;
      }
    }
    cb(result);
  });
}

void AlbumApi::upload_medias(const Value& entries, Callback cb) {
  upload_oss(entries, [this, cb](const Value& result) { commit_media_infos(result, cb); });
}

void AlbumApi::upload_single_media(const Value& entry, Callback cb) {
  upload_medias(list({entry}), [cb](const Value& result) {
    const Value item = result["result_list"].at(0);
    if (item.is_nil()) {
      cb(false, -1, "upload error");
    } else if (item["code"] == 0) {
      cb(true, item["data"]);
    } else {
      cb(false, item["code"], item["message"]);
    }
  });
}

void AlbumApi::delete_media_infos(const Value& media_ids, Callback cb) {
  post("/photo_album/delete", map({{"photo_ids", media_ids}}), with_field(std::move(cb), "data"));
}

void AlbumApi::get_album_group(Callback cb) {
  post("/photo_album/get_photo_group", map(), with_field(std::move(cb), "data"));
}

void AlbumApi::get_media_infos(const Value& group_id, const Value& size, const Value& cursor,
                               const Value& thumb_config, Callback cb) {
  const Value body = map({{"size", size}, {"group_id", group_id}, {"cursor", cursor}});
  post("/photo_album/get_photo_list", body, [this, thumb_config, cb = std::move(cb)](Args answer) {
    if (!answer[0].truthy()) {
      cb.apply(answer);
      return;
    }
    cb(true, with_addresses(answer[1]["data"], thumb_config));
  });
}

Value AlbumApi::with_addresses(const Value& data, const Value& thumb_config) {
  if (thumb_config.is_nil() || data["list"].empty()) return data;
  const std::string base = use<CdnConfig>().get_base_url_for_service("media-cdn") + "/";
  for (const Value& item : data["list"].items()) {
    const Value media = item["media_data"];
    if (!media.is_table()) continue;
    const std::string address = base + to_text(media["key"].or_if_nil(""));
    media.set("key", address);
    if (media["mimeType"].text().starts_with("image"))
      media.set("thumb_key", Oss::get_thumb_url(address, thumb_config));
  }
  return data;
}

void AlbumApi::update_media_info(const Value& media_info, Callback cb) {
  const Value body =
      map({{"name", media_info["name"]}, {"info", media_info["info"]}, {"id", media_info["id"]}});
  post("/photo_album/update", body,
       [cb = std::move(cb)](Args answer) { answer[0].truthy() ? cb(true) : cb.apply(answer); });
}

void AlbumApi::get_media_status(const Value& photo_ids, Callback cb) {
  post("/photo_album/get_photos_status", map({{"photo_ids", photo_ids}}), std::move(cb));
}

void AlbumApi::describe(Exports& exports) {
  describe_input_types(exports);
  exports.constant("ERR_TYPE", map({{"UPLOAD", ERR_TYPE::UPLOAD}, {"COMMIT", ERR_TYPE::COMMIT}}));
  exports.function("upload_medias", &AlbumApi::upload_medias);
  exports.function("upload_single_media", &AlbumApi::upload_single_media);
  exports.function("upload_oss", &AlbumApi::upload_oss);
  exports.function("commit_media_infos", &AlbumApi::commit_media_infos);
  exports.function("delete_media_infos", &AlbumApi::delete_media_infos);
  exports.function("get_album_group", &AlbumApi::get_album_group);
  exports.function("get_media_infos", &AlbumApi::get_media_infos);
  exports.function("update_media_info", &AlbumApi::update_media_info);
  exports.function("get_media_status", &AlbumApi::get_media_status);
}

}  // namespace vuvodez
