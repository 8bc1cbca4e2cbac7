// `vuvodez_album_api`: the current role's photo album on the profile service. A file reaches the album in
// three steps: a policy from the service, the upload to object storage, and a commit of the policy's ticket.
//
// An upload result is {result_list: one item per entry, all_succ}; an item is {data, code (0 when the step
// succeeded), message, err_type ("upload": send the file again; "commit": it is stored but not recorded)}.
// The other calls answer as the server-API base does.
#pragma once

#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class AlbumApi final : public Module {
 public:
  using Module::Module;
  void load() override;

  // entries [{name, media_type ("image", "video", "audio" or "text"), group_id, info, media,
  // media_input_type}]: cb(upload result) after the uploads and their commit.
  void upload_medias(const Value& entries, Callback cb);
  // cb(true, the item's data) or cb(false, code, message).
  void upload_single_media(const Value& entry, Callback cb);
  // The uploads alone; cb(upload result).
  void upload_oss(const Value& entries, Callback cb);
  // Commits the items that reached storage; cb(upload result).
  void commit_media_infos(const Value& result, Callback cb);

  // cb(true, data)
  void delete_media_infos(const Value& media_ids, Callback cb);
  void get_album_group(Callback cb);
  // One page of a group; with thumb_config each item's key becomes a full address, and images get a
  // thumb_key.
  void get_media_infos(const Value& group_id, const Value& size, const Value& cursor,
                       const Value& thumb_config, Callback cb);
  // media_info {id, name, info}. cb(true).
  void update_media_info(const Value& media_info, Callback cb);
  // cb(true, the whole reply).
  void get_media_status(const Value& photo_ids, Callback cb);

  void describe(Exports& exports) override;

 private:
  void upload_entry(const Value& entry, const Value& item, Callback done);
  void post(std::string_view api, const Value& body, Callback cb) const;
  Value with_addresses(const Value& data, const Value& thumb_config);

  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
