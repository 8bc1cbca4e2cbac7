#include "vuvodez/libs/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

#include "vuvodez/core/error.h"

namespace vuvodez {
namespace {

// Added to the window bits, it has zlib tell the wrapper from the header.
constexpr int kDetectWrapper = 32;
constexpr int kMemoryLevel = 8;
constexpr size_t kOutputBlock = 16 * 1024;
// zlib counts input in 32 bits.
constexpr size_t kLargestInput = size_t{1} << 30;
// The bytes that open a gzip member.
constexpr std::string_view kGzipMagic = "\x1f\x8b";

int mode_of(ZlibStream::Flush flush) {
  constexpr std::array kModes{Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_FINISH};
  return kModes[static_cast<size_t>(flush)];
}

}  // namespace

struct ZlibStream::State {
  ~State() { deflates ? deflateEnd(&stream) : inflateEnd(&stream); }

  // Runs until the stream wants more input or has ended, adding to the end of `output`. False for corrupt
  // input. The output goes through a block of the full size, which lets inflate take its fast path.
  bool drain(int mode, std::string& output) {
    std::array<Bytef, kOutputBlock> block;
    do {
      stream.next_out = block.data();
      stream.avail_out = kOutputBlock;
      const int result = deflates ? ::deflate(&stream, mode) : ::inflate(&stream, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END) return false;
      output.append(reinterpret_cast<const char*>(block.data()), kOutputBlock - stream.avail_out);
      has_ended = result == Z_STREAM_END;
    } while (stream.avail_out == 0 && !has_ended);
    return true;
  }

  z_stream stream{};
  bool deflates = false;
  bool has_ended = false;
  size_t unread = 0;
};

ZlibStream::ZlibStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZlibStream::ZlibStream(ZlibStream&&) noexcept = default;
ZlibStream& ZlibStream::operator=(ZlibStream&&) noexcept = default;
ZlibStream::~ZlibStream() = default;

ZlibStream ZlibStream::deflate(std::optional<int> level, std::optional<int> window_bits,
                               std::optional<int> memory_level) {
  auto state = std::make_unique<State>();
  state->deflates = true;
  const int bits = window_bits.value_or(MAXIMUM_WINDOWBITS);
  require(deflateInit2(&state->stream, level.value_or(Z_DEFAULT_COMPRESSION), Z_DEFLATED, bits,
                       memory_level.value_or(kMemoryLevel), Z_DEFAULT_STRATEGY) == Z_OK,
          "invalid compression level or window bits");
  return ZlibStream(std::move(state));
}

ZlibStream ZlibStream::inflate(std::optional<int> window_bits) {
  auto state = std::make_unique<State>();
  const int bits = window_bits.value_or(MAXIMUM_WINDOWBITS + kDetectWrapper);
  require(inflateInit2(&state->stream, bits) == Z_OK, "invalid window bits");
  return ZlibStream(std::move(state));
}

std::optional<std::string> ZlibStream::feed(std::string_view input, Flush flush) {
  std::string output;
  if (!feed(input, flush, output)) return std::nullopt;
  return output;
}

bool ZlibStream::feed(std::string_view input, Flush flush, std::string& output) {
  if (has_ended() && !input.empty()) return false;
  const size_t before = output.size();
  while (!has_ended()) {
    const size_t count = std::min(input.size(), kLargestInput);
    state_->stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    state_->stream.avail_in = static_cast<uInt>(count);
    input.remove_prefix(count);
    if (!state_->drain(input.empty() ? mode_of(flush) : Z_NO_FLUSH, output)) {
      output.resize(before);
      return false;
    }
    if (has_ended()) state_->unread = state_->stream.avail_in + input.size();
    if (input.empty()) break;
  }
  return true;
}

bool ZlibStream::has_ended() const { return state_->has_ended; }

size_t ZlibStream::unread() const { return state_->unread; }

void ZlibStream::reset() {
  state_->deflates ? deflateReset(&state_->stream) : inflateReset(&state_->stream);
  state_->has_ended = false;
  state_->unread = 0;
}

std::string gzip_data(std::string_view data) {
  ZlibStream stream = ZlibStream::deflate({}, MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS);
  return stream.feed(data, ZlibStream::Flush::kFinish).value_or("");
}

std::optional<std::string> un_gzip_data(std::string_view bytes) {
  // Each member of a gzip file is read by the same stream started over; a zlib stream stands alone.
  const bool is_gzip = bytes.starts_with(kGzipMagic);
  ZlibStream stream = ZlibStream::inflate();
  std::string data;
  for (;;) {
    if (!stream.feed(bytes, ZlibStream::Flush::kNone, data) || !stream.has_ended()) return std::nullopt;
    bytes.remove_prefix(bytes.size() - stream.unread());
    if (bytes.empty()) return data;
    // Bytes that open no member may be a member whose header was damaged: they are refused, as it would be.
    if (!is_gzip || !bytes.starts_with(kGzipMagic)) return std::nullopt;
    stream.reset();
  }
}

}  // namespace vuvodez
