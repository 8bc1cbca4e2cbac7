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

  // Has zlib note the header of the member it reads: whether it was a gzip header, and so whether another
  // member may follow.
  void watch_header() {
    header = {};
    inflateGetHeader(&stream, &header);
  }

  // Zero bytes after a gzip member pad the file out to a block, as tapes and block devices do. They cannot
  // open a member, so once they start nothing but more of them may follow.
  void skip_padding(std::string_view& input) {
    if (deflates || header.done != 1) return;
    const size_t zeros = std::min(input.find_first_not_of('\0'), input.size());
    padded = padded || zeros > 0;
    input.remove_prefix(zeros);
  }

  // Makes ready for the gzip member that follows the one that ended: false after a zlib or a raw stream,
  // whose end is the end of its input, and after padding. The next member is gzip or nothing.
  bool start_next_member() {
    if (deflates || header.done != 1 || padded) return false;
    inflateReset2(&stream, (window_bits & MAXIMUM_WINDOWBITS) + GZIP_WINDOWBITS);
    watch_header();
    has_ended = false;
    return true;
  }

  z_stream stream{};
  gz_header header{};
  int window_bits = 0;
  bool deflates = false;
  bool has_ended = false;
  bool padded = false;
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
  state->window_bits = window_bits.value_or(MAXIMUM_WINDOWBITS + kDetectWrapper);
  require(inflateInit2(&state->stream, state->window_bits) == Z_OK, "invalid window bits");
  state->watch_header();
  return ZlibStream(std::move(state));
}

std::optional<std::string> ZlibStream::feed(std::string_view input, Flush flush) {
  std::string output;
  if (!feed(input, flush, output)) return std::nullopt;
  return output;
}

bool ZlibStream::feed(std::string_view input, Flush flush, std::string& output) {
  const size_t before = output.size();
  for (;;) {
    if (has_ended()) {
      state_->skip_padding(input);
      if (input.empty()) break;
      if (!state_->start_next_member()) {
        output.resize(before);
        return false;
      }
    }
    const size_t count = std::min(input.size(), kLargestInput);
    state_->stream.next_in = reinterpret_cast<const Bytef*>(input.data());
    state_->stream.avail_in = static_cast<uInt>(count);
    input.remove_prefix(count);
    if (!state_->drain(input.empty() ? mode_of(flush) : Z_NO_FLUSH, output)) {
      output.resize(before);
      return false;
    }
    // What follows the end of a member is read next, from where zlib stopped.
    if (has_ended()) {
      input = {reinterpret_cast<const char*>(state_->stream.next_in), state_->stream.avail_in + input.size()};
    } else if (input.empty()) {
      break;
    }
  }
  return true;
}

bool ZlibStream::has_ended() const { return state_->has_ended; }

void ZlibStream::reset() {
  if (state_->deflates) {
    deflateReset(&state_->stream);
  } else {
    // A later member was read with the window bits of gzip alone: the stream takes its own again.
    inflateReset2(&state_->stream, state_->window_bits);
    state_->watch_header();
  }
  state_->has_ended = false;
  state_->padded = false;
}

std::string gzip_data(std::string_view data) {
  ZlibStream stream = ZlibStream::deflate({}, MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS);
  return stream.feed(data, ZlibStream::Flush::kFinish).value_or("");
}

std::optional<std::string> un_gzip_data(std::string_view bytes) {
  ZlibStream stream = ZlibStream::inflate();
  std::optional<std::string> data = stream.feed(bytes);
  if (!stream.has_ended()) return std::nullopt;
  return data;
}

}  // namespace vuvodez
