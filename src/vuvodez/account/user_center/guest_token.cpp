#include "vuvodez/account/user_center/guest_token.h"

#include <cstdint>
#include <utility>

#include "vuvodez/account/user_center/guest_model.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "zq#ulto_token_manager";
constexpr size_t kMaxByte = 255;
constexpr char kExtIsText = 0;

void append_sized(std::string& out, std::string_view text) {
  out += static_cast<char>(text.size());
  out += text;
}

void append_little_endian(std::string& out, uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(number >> shift);
}

}  // namespace

void GuestToken::init() {
  if (!std::exchange(is_initialised_, true)) use<OverseaUltoTokenModel>().init();
}

void GuestToken::get_token(Callback cb) {
  init();
  use<OverseaUltoTokenModel>().get_ulto_pid_ext_info([this, cb](const Value& info) {
    if (info.is_nil()) {
      use<Log>().warn(kTag, "get_token failed, pid ext info is nil");
      cb(Value());
      return;
    }
    cb(build_ulto_token(to_text(info["pid"].or_else("")), to_text(info["ext"].or_else("")),
                        static_cast<int>(info["ver"].integer_or(UltoTokenModel::ULTO_VERSION))));
  });
}

void GuestToken::clear_token() { use<OverseaUltoTokenModel>().clear_token(); }

std::optional<std::string> GuestToken::build_ulto_token(std::string_view pid, std::string_view ext,
                                                        std::optional<int> ver) const {
  return build_ulto_token_at(pid, use<ServerTime>().time(), ext, ver);
}

std::optional<std::string> GuestToken::build_ulto_token_at(std::string_view pid, int64_t time,
                                                           std::string_view ext,
                                                           std::optional<int> ver) const {
  const int version = ver.value_or(UltoTokenModel::ULTO_VERSION);
  use<Log>().debug(kTag, "build_ulto_token, ver: ", version, ", pid: ", kMask, ", ext: ", kMask);
  if (pid.size() > kMaxByte || ext.size() > kMaxByte || static_cast<size_t>(version) > kMaxByte) {
    use<Log>().warn(kTag, "build_ulto_token failed, a part does not fit");
    return std::nullopt;
  }

  std::string bytes(1, static_cast<char>(version));
  append_sized(bytes, pid);
  append_little_endian(bytes, static_cast<uint32_t>(time));
  bytes += kExtIsText;
  append_sized(bytes, ext);
  return use<Crypt>().base64encode(bytes);
}

void GuestToken::describe(Exports& exports) {
  exports.function("init", &GuestToken::init);
  exports.function("get_token", &GuestToken::get_token);
  exports.function("clear_token", &GuestToken::clear_token);
  exports.function("build_ulto_token", &GuestToken::build_ulto_token);
}

}  // namespace vuvodez
