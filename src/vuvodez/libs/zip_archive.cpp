#include "vuvodez/libs/zip_archive.h"

#include "vuvodez/core/callback.h"

namespace vuvodez {
namespace {

constexpr int kReadBlock = 64 * 1024;

template <class... A>
Values call(const Value& object, std::string_view function, A... args) {
  return object[function].callback()(args...);
}

}  // namespace

ZipArchive::ZipArchive(Args opened) : handle_(opened[0]), error_(opened[1].text()) {}

int64_t ZipArchive::entry_count() const { return call(handle_, "get_num_files")[0].integer_or(0); }

std::string ZipArchive::get_name(int64_t index, int flags) const {
  return call(handle_, "get_name", index, flags)[0].text();
}

std::optional<int64_t> ZipArchive::size(int64_t index, int flags) const {
  return call(handle_, "stat", index, flags)[0]["size"].integer();
}

Value ZipArchive::open(int64_t index, int flags) const { return call(handle_, "open", index, flags).first(); }

std::optional<int64_t> ZipArchive::read(const Value& entry,
                                        const std::function<bool(std::string_view)>& sink) {
  int64_t total = 0;
  Values block = call(entry, "read", kReadBlock);
  while (block[0].has_text() && sink(block[0].text())) {
    total += static_cast<int64_t>(block[0].text().size());
    block = call(entry, "read", kReadBlock);
  }
  call(entry, "close");
  const bool is_whole = !block[0].has_text() && block[1].is_nil();
  return is_whole ? std::optional(total) : std::nullopt;
}

void ZipArchive::close() const { call(handle_, "close"); }

}  // namespace vuvodez
