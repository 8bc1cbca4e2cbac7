/*
 * Serves uploads, the photo album, live schedules and customer-service records to requests whose
 * player token is known. An upload takes two steps joined by a ticket: a policy route makes the
 * ticket, notes its MIME type and has the log collector issue a policy for an object of that name;
 * a commit route then takes the stored object by the same ticket and adds a photo to the album.
 * The file's bytes do not pass through the routes here. Album, tickets and records live in this
 * object's memory, and the listing and delete routes work on the photos that commits have added.
 */
#include "sandbox/backend/services/tesh_media_service.h"

#include <utility>

#include "sandbox/backend/log_collector_service.h"
#include "sandbox/backend/services/service_reply.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kMimeTypes[][2] = {
    {"image", "image/png"}, {"video", "video/mp4"}, {"audio", "audio/aac"}, {"text", "text/plain"}};

// An unlisted media type falls back to the generic binary type, so an unknown type does not stop a
// policy from being issued.
std::string mime_type_of(std::string_view media_type) {
  for (const auto& [name, mime] : kMimeTypes) {
    if (name == media_type) return std::string(mime);
  }
  return "application/octet-stream";
}

}  // namespace

void TeshMediaService::install() {
  route("/photo_album/apply_upload_policy", [this](const Request& request) {
    return service_success(issue_policy(request.json()["media_type"].text()));
  });
  // No media type is read from this request: its tickets are noted as "image", thus "image/png".
  route("/media/apply_oss_policy", [this](const Request&) { return service_success(issue_policy("image")); });
  // Each photo gets a result of its own, in request order. The outer code stays 0 even when a
  // ticket has nothing stored, so a client has to read the code inside each result.
  route("/photo_album/commit", [this](const Request& request) {
    const Value results = list();
    for (const Value& photo : request.json()["photos"].items())
      results.push(commit(photo["ticket_id"], photo));
    return Response::json(map({{"code", 0}, {"result_list", results}}));
  });
  route("/media/commit_media", [this](const Request& request) {
    const Value results = list();
    for (const Value& media : request.json()["media_list"].items()) {
      // `commit` reads "name" and "group_id", so this route's own field names are translated
      // first; "info" is not passed on.
      results.push(commit(media["ticket_id"],
                          map({{"name", media["media_name"]}, {"group_id", media["media_group"]}})));
    }
    return Response::json(map({{"code", 0}, {"result_list", results}}));
  });
  route("/photo_album/get_photo_list",
        [this](const Request& request) { return list_photos(request.json()); });
  route("/photo_album/get_photo_group", [](const Request&) {
    return service_success(map({{"groups", list({map({{"group_id", "default"}})})}}));
  });
  route("/photo_album/delete", [this](const Request& request) {
    const Value ids = request.json()["photo_ids"];
    // A photo goes when its id equals one of the ids sent. Ids that match no photo change nothing.
    std::erase_if(photos_, [&](const Value& photo) {
      for (const Value& id : ids.items()) {
        if (photo["id"] == id) return true;
      }
      return false;
    });
    // The answer repeats the ids asked for, whether or not they were in the album.
    return service_success(map({{"deleted", ids}}));
  });
  route("/photo_album/update", [](const Request&) { return service_success(); });
  // No photo is looked up: the ids come back as sent, with the review "passed".
  route("/photo_album/get_photos_status", [](const Request& request) {
    return Response::json(
        map({{"code", 0}, {"status", map({{"ids", request.json()["photo_ids"]}, {"review", "passed"}})}}));
  });

  route("/live_sched/openapi/get_topical_scheds", [](const Request& request) {
    return service_success(
        map({{"sched_list", list({map({{"id", "sched-1"}, {"topic_id", request.query()["topic_id"]}})})}}));
  });
  route("/live_sched/api/tick", [this](const Request& request) {
    // A `next_heartbeat` that has been set is not used up by one tick; it serves each tick until
    // it is changed.
    const Value data = next_heartbeat.is_nil() ? map({{"next_interval", 60}}) : next_heartbeat;
    data.set("sched_info", map({{"id", request.json()["sched_id"]}}));
    return service_success(data);
  });
  for (const char* path : {"/live_sched/api/enter", "/live_sched/api/exit"}) {
    route(path, [](const Request& request) {
      return service_success(map({{"sched_info", map({{"id", request.json()["sched_id"]}})}}));
    });
  }
  route("/customer_service/submit_record", [this](const Request& request) {
    records.push_back(request.json());
    return service_success();
  });
}

// The routes in `install` register through this wrapper, so a handler runs only after its token
// has led to a role. The handler is moved into the closure because it must outlive this call.
void TeshMediaService::route(std::string_view path, std::function<Response(const Request&)> handler) {
  backend_.route(path, [this, handler = std::move(handler)](const Request& request) {
    return backend_.service<UserInfoService>().sender_of(request) ? handler(request) : token_missing();
  });
}

Value TeshMediaService::issue_policy(std::string_view media_type) {
  // The count rises before use and never falls, so the first ticket is "media-ticket-1" and none
  // repeats within this service.
  const std::string ticket = concat("media-ticket-", ++tickets_issued_);
  // Noted now because the commit takes the type from here, not from its request.
  media_types_[ticket] = mime_type_of(media_type);
  const Value policy = backend_.service<LogCollectorService>().object_policy(ticket, kMaxBytes);
  policy.set("file_name", ticket);
  return policy;
}

// What the service answers for one ticket: the stored record, or why there is none.
Value TeshMediaService::commit(const Value& ticket_id, const Value& fields) {
  const std::string ticket = ticket_id.text();
  const auto stored = backend_.service<LogCollectorService>().take_object(ticket);
  // A failed ticket leaves the album as it was, and the answer carries the ticket id so that the
  // client can match it to its upload.
  if (!stored) {
    return map({{"code", 404}, {"message", "nothing stored"}, {"data", map({{"ticket_id", ticket_id}})}});
  }
  // The request supplies only name, info and group; key, type and size come from the ticket and
  // the stored bytes.
  const Value photo = map({{"id", concat("photo-", photos_.size() + 1)},
                           {"name", fields["name"]},
                           {"info", fields["info"]},
                           {"group_id", fields["group_id"]},
                           {"ticket_id", ticket_id},
                           {"media_data", map({{"key", ticket},
                                               {"mimeType", media_types_[ticket]},
                                               {"bucket", "album"},
                                               {"size", static_cast<int64_t>(stored->bytes.size())}})}});
  photos_.push_back(photo);
  return map({{"code", 0}, {"message", "ok"}, {"data", photo}});
}

Response TeshMediaService::list_photos(const Value& body) const {
  const Value items = list();
  for (const Value& photo : photos_) {
    // A deep copy keeps later changes to the answer away from the album's own record.
    if (photo["group_id"] == body["group_id"]) items.push(deep_copy(photo));
  }
  return service_success(map({{"list", items}, {"next_cursor", ""}}));
}

}  // namespace vuvodez::sandbox
