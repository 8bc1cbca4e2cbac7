// `vuvodez_oss`: uploads a file straight to an object-storage bucket, spending a policy that one of the
// maker's services has handed out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// What the file argument of an upload holds.
namespace INPUT_TYPE {
inline constexpr std::string_view DATA = "data";  // The bytes.
inline constexpr std::string_view PATH = "path";  // A full path.
}  // namespace INPUT_TYPE

void describe_input_types(Exports& exports);

// The content types of the short media types; nothing for another.
std::optional<std::string_view> file_type_of(const Value& media_type);

class Oss final : public Module {
 public:
  using Module::Module;

  // The policy is {host, accessid, policy, signature, key, expire, x-oss-object-acl, callback, file_name}.
  // cb(true, reply body) or cb(false, code, message).
  void upload_file(const Value& file, const Value& file_type, const Value& media_type, const Value& policy,
                   Callback cb);

  // The address of a stored image's thumbnail, by thumb_config {scale_type ("fill" unless given), width,
  // height, pad_color}; the url itself when neither width nor height is given.
  static std::string get_thumb_url(const Value& url, const Value& thumb_config);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
