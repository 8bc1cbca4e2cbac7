#include "vuvodez/libs/md5.h"

#include <memory>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"

namespace vuvodez {
namespace {

constexpr size_t kBlockSize = 64;
constexpr char kInnerPad = 0x36, kOuterPad = 0x5c;

std::string padded_block(std::string key, char pad) {
  key.resize(kBlockSize, '\0');
  for (char& byte : key) byte ^= pad;
  return key;
}

// The object as a caller by name sees it.
Value methods_of(IncrementalMd5 digest) {
  const auto shared = std::make_shared<IncrementalMd5>(std::move(digest));
  return map(
      {{"update_md5", Callback::strict([shared](std::string_view bytes) { shared->update_md5(bytes); })},
       {"finish_md5", Callback([shared] { return shared->finish_md5(); })},
       {"finishhexa", Callback([shared] { return shared->finishhexa(); })}});
}

}  // namespace

IncrementalMd5::IncrementalMd5(const Crypt& crypt) : crypt_(&crypt), context_(crypt.call("md5.start_md5c")) {}

void IncrementalMd5::update_md5(std::string_view bytes) {
  if (!context_.is_nil()) crypt_->call("md5.update_md5c", {context_, bytes});
}

std::optional<std::string> IncrementalMd5::finish_md5() {
  if (context_.is_nil()) return std::nullopt;
  const Value digest = crypt_->call("md5.finish_md5c", {std::exchange(context_, Value())});
  if (!digest.is_text()) return std::nullopt;
  return digest.text();
}

std::string IncrementalMd5::finishhexa() { return to_hex(finish_md5().value_or("")); }

std::string Md5::sum(std::string_view bytes) const { return use<Crypt>().call("md5.sum", {bytes}).text(); }

std::string Md5::sumhexa(std::string_view bytes) const { return to_hex(sum(bytes)); }

std::string Md5::hmacmd5(std::string_view data, std::string_view key) const {
  const std::string short_key = key.size() > kBlockSize ? sum(key) : std::string(key);
  const std::string inner = sum(concat(padded_block(short_key, kInnerPad), data));
  return sumhexa(padded_block(short_key, kOuterPad) + inner);
}

IncrementalMd5 Md5::new_inc_md5() const { return IncrementalMd5(use<Crypt>()); }

void Md5::describe(Exports& exports) {
  for (const std::string_view name : {"sum", "start_md5c", "update_md5c", "finish_md5c"}) {
    exports.function(
        name, [this, name](Args args) { return host().function(concat("crypt.md5.", name)).apply(args); });
  }
  exports.function("sumhexa", &Md5::sumhexa);
  exports.function("hmacmd5", &Md5::hmacmd5);
  exports.function("new_inc_md5", [this] { return methods_of(new_inc_md5()); });
}

}  // namespace vuvodez
