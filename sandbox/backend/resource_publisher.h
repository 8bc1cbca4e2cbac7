// Publishes versions of a namespace resource as the resource-publishing service does: each file and an index
// of them below "/files/res/", and the resource's entry in the configuration centre's namespace.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"
#include "vuvodez/core/value.h"

namespace vuvodez::sandbox {

class ResourcePublisher {
 public:
  using Files = std::map<std::string, std::string>;  // "from" path to bytes.

  ResourcePublisher(Backend& backend, std::string name_space, std::string res_key)
      : backend_(backend), namespace_(std::move(name_space)), res_key_(std::move(res_key)) {}

  // Publishes an origin list of these files as `version`; with the index's MD5 unless told otherwise.
  void publish_origin(std::string_view version, const Files& files, bool with_index_md5 = true);
  // Publishes a one-file version.
  void publish_single(std::string_view version, std::string_view path, std::string_view bytes);
  // Publishes an index whose text is given as it stands.
  void publish_raw_index(std::string_view version, std::string_view index_text);
  // Addresses of "initConf", each a scheme and host.
  void set_address_list(const Value& addresses) { address_list_ = addresses; }

  // The entry last published.
  const Value& entry() const { return entry_; }
  // The folder of a version, below "/files/res/".
  std::string folder(std::string_view version) const;

 private:
  void publish_entry(std::string_view version, const Value& origin);

  Backend& backend_;
  std::string namespace_, res_key_;
  Value address_list_;
  Value entry_;
};

}  // namespace vuvodez::sandbox
