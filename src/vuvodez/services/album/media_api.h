// `vuvodez_media_api`: one file into a named media group of the profile service, by policy, upload to object
// storage and commit. The service calls answer as the server-API base does.
#pragma once

#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class MediaApi final : public Module {
 public:
  using Module::Module;
  void load() override;

  // cb(true, the policy, with its ticket_id).
  void get_oss_policy(const Value& media_group, Callback cb);
  // As Oss::upload_file.
  void upload_file(const Value& input_file, const Value& input_type, const Value& media_type,
                   const Value& oss_params, Callback cb);
  // media_list [{media_name, ticket_id, media_group}]: cb(true, result_list).
  void commit_media(const Value& media_list, Callback cb);
  // The three steps: cb(true, the commit's entry {ticket_id, code, message, data}) or cb(false, code,
  // message) of the first step that failed.
  void upload_oss_with_group(const Value& media_name, const Value& media_group, const Value& input_file,
                             const Value& input_type, const Value& media_type, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
