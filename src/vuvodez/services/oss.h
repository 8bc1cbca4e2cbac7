// `vuvodez_oss`: uploads a file straight to an object-storage bucket, spending a policy that one of the
// maker's services has handed out.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// What the file argument of an upload holds.
namespace INPUT_TYPE {
inline constexpr std::string_view DATA = "data";  // The bytes.
inline constexpr std::string_view PATH = "path";  // A full path.
}  // namespace INPUT_TYPE

void describe_input_types(Exports& exports);

// TODO(services): thumbnail addresses, FILE_TYPE and SCALE_TYPE.
class Oss final : public Module {
 public:
  using Module::Module;

  // The policy is {host, accessid, policy, signature, key, expire, x-oss-object-acl, callback, file_name}.
  // cb(true, reply body) or cb(false, code, message).
  void upload_file(const Value& file, const Value& file_type, const Value& media_type, const Value& policy,
                   Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
